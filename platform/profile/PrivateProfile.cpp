// Initialization-file reading and writing behind the Win32 private-profile
// calls. The file is held as its lines, each a view into the text read or into
// a line this process set; lookups parse each line on demand, so comments,
// blank lines and anything unrecognised survive a rewrite, and reading costs
// one pass over the text without copying it line by line.
#include "platform/profile/PrivateProfile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Folders.h"
#include "platform/files/WholeFile.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The file's lines. Not copied or moved: its lines view its own strings.
struct IniFile {
    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Keeps a line this process sets and gives its view.
    std::string_view Own(std::string line) { return ownLines.emplace_back(std::move(line)); }

    std::vector<std::string_view> lines;
    std::deque<std::string> ownLines;  // a deque never moves what it holds
    bool crlf = false;                 // keep the line ends the file already uses
    bool byteOrder = false;            // and a UTF-8 byte-order mark it starts with
    bool exists = false;               // the file was there when read
    std::string original;              // its bytes as read
};

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr mode_t ConfigFolderMode = 0700;
constexpr mode_t NewIniFileMode = 0644;
// Far above any initialization file these routines serve (a settings file
// holds a few hundred bytes): a larger file is not read at all.
constexpr std::size_t MaxIniFileBytes = 1 << 20;

using vemra::text::Trim;

// Section and key names compare without regard to ASCII letter case.
bool SameName(std::string_view a, std::string_view b) {
    return vemra::text::EqualsIgnoreCase(a, b);
}

// "[name]" gives name; any other line gives nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    return Trim(line.substr(0, close));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// "key=value" gives both parts; a line without '=' is no entry.
std::optional<Entry> EntryOf(std::string_view line) {
    if (SectionName(line)) return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Entry{Trim(line.substr(0, eq)), line.substr(eq + 1)};
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config.
std::string ConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    return HomeFolder() + "/.config";
}

bool HasDirectory(std::string_view name) {
    return name.find('/') != std::string_view::npos;
}

std::string ResolvePath(LPCSTR fileName) {
    if (HasDirectory(fileName)) return fileName;
    return ConfigFolder() + "/" + fileName;
}

// The configuration folder, made with its parents when missing.
bool MakeConfigFolder() {
    return vemra::files::MakeFolders(ConfigFolder(), ConfigFolderMode) == 0;
}

// Says once per file and process why a file is not read, so that the reads
// of several keys do not repeat it.
void ReportIgnoredOnce(const std::string& path, const std::string& problem) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(path).second) return;
    std::fprintf(stderr, "initialization file %s %s; it is ignored: reads give their defaults, writes leave it alone\n",
                 path.c_str(), problem.c_str());
}

// Says once per file and process why a file is not written, so that the
// saves of a session do not repeat it.
void ReportNotWrittenOnce(const std::string& path, const std::string& problem) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(path).second) return;
    std::fprintf(stderr, "initialization file %s %s; it is not written\n", path.c_str(), problem.c_str());
}

// Takes the first line off `rest` and gives it without its line end (LF or
// CRLF); `crlf` is set when it ended in CRLF.
std::string_view TakeLine(std::string_view& rest, bool& crlf) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
        crlf = true;
    }
    return line;
}

// The file's text after a byte-order mark, which `ini` notes.
std::string_view Body(IniFile& ini) {
    std::string_view body = ini.original;
    if (body.starts_with(Utf8ByteOrderMark)) {
        ini.byteOrder = true;
        body.remove_prefix(Utf8ByteOrderMark.size());
    }
    return body;
}

// Reads the file's text into `ini` without splitting it; a missing file is an
// empty one. Anything but a regular file of at most MaxIniFileBytes (a FIFO, a
// device, a huge file) is not read, and any failure gives false, so that a
// write never replaces a file it could not read.
bool ReadIniText(const std::string& path, IniFile& ini) {
    const vemra::files::BoundedRead read = vemra::files::ReadRegularFile(path, MaxIniFileBytes, ini.original);
    if (read.problem == vemra::files::FileProblem::Missing) return true;
    if (!read.Ok()) {
        ReportIgnoredOnce(path, read.Describe(MaxIniFileBytes));
        return false;
    }
    ini.exists = true;
    return true;
}

// ReadIniText, then the text as lines.
bool ReadIni(const std::string& path, IniFile& ini) {
    if (!ReadIniText(path, ini)) return false;
    for (std::string_view rest = Body(ini); !rest.empty();) ini.lines.push_back(TakeLine(rest, ini.crlf));
    return true;
}

// Replaces the file whole, so that readers see either the old or the new file, never a part.
bool WriteIniAtomically(const std::string& path, const IniFile& ini) {
    const std::string_view eol = ini.crlf ? "\r\n" : "\n";
    std::size_t size = Utf8ByteOrderMark.size();
    for (const std::string_view line : ini.lines) size += line.size() + eol.size();
    std::string text;
    text.reserve(size);
    if (ini.byteOrder) text += Utf8ByteOrderMark;
    for (const std::string_view line : ini.lines) text.append(line).append(eol);
    if (ini.exists && text == ini.original) return true;  // nothing would change

    // A symbolic link stays a link and its file is replaced, when the links
    // and the file are the user's own; the file keeps its permissions.
    const vemra::files::Replacement replacement = vemra::files::FindReplacement(path);
    if (!replacement.Ok()) {
        ReportNotWrittenOnce(path, replacement.Describe());
        return false;
    }
    const std::string& target = replacement.file;
    const mode_t mode = replacement.exists ? replacement.mode : NewIniFileMode;

    return vemra::files::ReplaceFileAtomically(target, text, mode) == 0;
}

// The value of `key` in the first section named `section`: one pass over the
// text that stops at the key, with no copy of its lines.
std::optional<std::string_view> FindValue(std::string_view body, std::string_view section, std::string_view key) {
    bool inSection = false;
    bool crlf = false;
    while (!body.empty()) {
        const std::string_view line = TakeLine(body, crlf);
        if (const auto name = SectionName(line)) {
            if (inSection) return std::nullopt;
            inSection = SameName(*name, section);
        } else if (const auto entry = inSection ? EntryOf(line) : std::nullopt; entry && SameName(entry->key, key)) {
            return entry->value;
        }
    }
    return std::nullopt;
}

struct SectionSpan {
    std::size_t header;  // index of the "[name]" line
    std::size_t end;     // one past the section's last line
};

std::optional<SectionSpan> FindSection(const IniFile& ini, std::string_view name) {
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        const auto found = SectionName(ini.lines[i]);
        if (!found || !SameName(*found, name)) continue;
        std::size_t end = i + 1;
        while (end < ini.lines.size() && !SectionName(ini.lines[end])) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const IniFile& ini, const SectionSpan& section, std::string_view key) {
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto entry = EntryOf(ini.lines[i]);
        if (entry && SameName(entry->key, key)) return i;
    }
    return std::nullopt;
}

// The value as a caller receives it: without surrounding blanks and without
// one pair of matching quotes.
std::string_view CleanValue(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

DWORD CopyValue(std::string_view value, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    if (n > 0) std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names, each followed by a null, then one more null. When they do not fit,
// the list is cut and still ends in two nulls; the result is then size - 2.
DWORD CopyNameList(const std::vector<std::string_view>& names, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& name : names) {
        list.append(name);
        list.push_back('\0');
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
    if (!lpFileName) return CopyValue("", lpReturnedString, nSize);
    const std::string path = ResolvePath(lpFileName);
    IniFile ini;
    // A file that is not read gives every default.
    if (lpAppName && lpKeyName) {
        ReadIniText(path, ini);
        if (const auto value = FindValue(Body(ini), lpAppName, lpKeyName))
            return CopyValue(CleanValue(*value), lpReturnedString, nSize);
        return CopyValue(Trim(lpDefault ? lpDefault : ""), lpReturnedString, nSize);
    }
    ReadIni(path, ini);
    std::vector<std::string_view> names;
    if (!lpAppName) {
        for (const auto& line : ini.lines)
            if (const auto name = SectionName(line)) names.push_back(*name);
    } else if (const auto section = FindSection(ini, lpAppName)) {
        for (std::size_t i = section->header + 1; i < section->end; ++i)
            if (const auto entry = EntryOf(ini.lines[i])) names.push_back(entry->key);
    }
    return CopyNameList(names, lpReturnedString, nSize);
}

std::string PrivateProfileProblem(LPCSTR lpFileName) {
    if (!lpFileName) return {};
    const std::string path = ResolvePath(lpFileName);
    std::string text;
    const vemra::files::BoundedRead read = vemra::files::ReadRegularFile(path, MaxIniFileBytes, text);
    if (read.Ok() || read.problem == vemra::files::FileProblem::Missing) return {};
    return path + " " + read.Describe(MaxIniFileBytes);
}

namespace {

// Sets `key` in `section` to `value`: an existing key in place, a new one after
// its section's last entry, a new section at the end.
void SetEntry(IniFile& ini, std::string_view sectionName, std::string_view key, std::string_view value) {
    const auto section = FindSection(ini, sectionName);
    auto& lines = ini.lines;
    const std::string_view entry = ini.Own(std::string(key).append("=").append(value));
    if (!section) {
        // Appended rather than "[" + name: GCC 12 at -O3 warns falsely
        // (-Wrestrict) about the insert at the front that operator+ makes.
        lines.push_back(ini.Own(std::string("[").append(sectionName).append("]")));
        lines.push_back(entry);
    } else if (const auto line = FindKey(ini, *section, key)) {
        lines[*line] = entry;
    } else {
        // After the section's last entry, so blank lines and comments that
        // lead into the next section stay where they are.
        std::size_t insert = section->header + 1;
        for (std::size_t i = insert; i < section->end; ++i)
            if (EntryOf(lines[i])) insert = i + 1;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
    }
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName || !lpFileName) return FALSE;
    // Names that would break the file's structure are refused.
    if (std::strpbrk(lpAppName, "]\r\n") || (lpKeyName && std::strpbrk(lpKeyName, "=[\r\n"))) return FALSE;
    const std::string path = ResolvePath(lpFileName);
    if (!HasDirectory(lpFileName) && !MakeConfigFolder()) return FALSE;
    // Writers take turns, so that each reads the file the last one wrote and
    // no change is lost.
    const vemra::files::FileLock lock(path, vemra::files::FileLock::Place::Folder);
    if (lock.Error() != 0) return FALSE;
    IniFile ini;
    if (!ReadIni(path, ini)) return FALSE;

    const auto section = FindSection(ini, lpAppName);
    auto& lines = ini.lines;
    const auto at = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
    if (!lpKeyName) {
        if (!section) return TRUE;
        lines.erase(lines.begin() + at(section->header), lines.begin() + at(section->end));
    } else if (!lpString) {
        if (!section) return TRUE;
        const auto line = FindKey(ini, *section, lpKeyName);
        if (!line) return TRUE;
        lines.erase(lines.begin() + at(*line));
    } else {
        if (std::strpbrk(lpString, "\r\n")) return FALSE;  // would break the file's lines
        SetEntry(ini, lpAppName, lpKeyName, lpString);
    }
    return WriteIniAtomically(path, ini) ? TRUE : FALSE;
}

BOOL WritePrivateProfileEntries(LPCSTR section, const std::vector<ProfileEntry>& entries, LPCSTR fileName) {
    if (!section || !fileName || std::strpbrk(section, "]\r\n")) return FALSE;
    const std::string path = ResolvePath(fileName);
    if (!HasDirectory(fileName) && !MakeConfigFolder()) return FALSE;
    const vemra::files::FileLock lock(path, vemra::files::FileLock::Place::Folder);
    if (lock.Error() != 0) return FALSE;
    IniFile ini;
    if (!ReadIni(path, ini)) return FALSE;
    BOOL all = TRUE;
    for (const ProfileEntry& entry : entries) {
        if (!entry.key || std::strpbrk(entry.key, "=[\r\n") || entry.value.find_first_of("\r\n") != std::string::npos) {
            all = FALSE;
            continue;
        }
        SetEntry(ini, section, entry.key, entry.value);
    }
    return WriteIniAtomically(path, ini) ? all : FALSE;
}
