#include "Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <winerror.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/Folders.h"
#include "platform/files/WholeFile.h"
#include "platform/text/AsciiText.h"

#include "Text.h"

namespace vemra::platform {
namespace {

// The registry file is the user's own.
constexpr mode_t UserFileMode = 0600;
constexpr mode_t UserFolderMode = 0700;
// The machine-wide one is read by every user and written by root.
constexpr mode_t MachineFileMode = 0644;
constexpr mode_t MachineFolderMode = 0755;

// Far above any registry file: a class's registration takes about 500 bytes.
constexpr std::size_t MaxRegistryFileBytes = 16 << 20;

constexpr std::string_view FileHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view RootName = "HKEY_CLASSES_ROOT";
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
// What a line may end in besides its text: blanks and the CR of a CRLF line end.
constexpr std::string_view LineEndBlanks = " \t\r";

char FoldForOrder(char c) {
    if (c == '\\') return '\x01';  // a separator sorts before every name character
    return text::FoldAscii(c);
}

// ---- Parsing ------------------------------------------------------------------

// Reads a quoted string starting at text[pos] == '"'; \\ and \" are escapes.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= line.size()) return false;
            const char escaped = line[pos++];
            if (escaped != '\\' && escaped != '"') return false;
            out += escaped;
        } else {
            out += c;
        }
    }
    return false;
}

bool ValidKeyPath(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
    return path.find("\\\\") == std::string_view::npos;
}

// Characters as Windows counts them: UTF-16 code units of UTF-8 text.
std::size_t Utf16Length(std::string_view text) {
    return ToUtf16(text).size();
}

bool IsSelfOrDescendant(std::string_view key, std::string_view path) {
    if (path.empty()) return true;
    if (key.size() < path.size() || (key.size() > path.size() && key[path.size()] != '\\')) return false;
    return !KeyPathLess{}(key.substr(0, path.size()), path) && !KeyPathLess{}(path, key.substr(0, path.size()));
}

std::string Escape(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// ---- The file -----------------------------------------------------------------

LONG Win32ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_CANTWRITE;
    }
}

// One report per file state, so a client that retries does not flood stderr.
void ReportOnce(const std::string& report) {
    static std::mutex mutex;
    static std::string lastReport;
    std::lock_guard<std::mutex> lock(mutex);
    if (report == lastReport) return;
    lastReport = report;
    std::fprintf(stderr, "%s\n", report.c_str());
}

// What makes a file or folder untrustworthy as the source of library paths
// that every client loads: an owner other than root or the user running the
// program, or write permission for anyone but that owner. Empty: nothing.
std::string Distrust(const struct stat& st, const std::string& what) {
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return what + " belongs to user " + std::to_string(st.st_uid) +
               ", neither root nor the user running this program";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return what + " can be written by others than its owner (mode " + mode + ")";
    }
    return {};
}

// A registry file (described by `file`) is used only when nobody but its
// owner can change it or a folder on the way to it: the folder of the name
// given and, when that is a symbolic link, of every link followed and of the
// file it finally names. Gives what is wrong; empty when nothing is.
std::string CheckTrust(const std::string& path, const struct stat& file) {
    if (std::string problem = Distrust(file, "it"); !problem.empty()) return problem;
    for (const std::string& name : files::LinkChain(path)) {
        const std::string folderPath = files::ParentFolder(name);
        struct stat folder {};
        if (stat(folderPath.c_str(), &folder) != 0) continue;
        if (std::string problem = Distrust(folder, "its folder " + folderPath); !problem.empty()) return problem;
    }
    return {};
}

// The last file parsed, one for the user's registry and one for the
// machine's. Its descriptor stays open so that its inode cannot be
// reused by another file while the cache names it: the same device, inode,
// size and times then mean the same, unchanged file (every change replaces the
// file by rename; an edit in place changes its times).
struct ParsedFile {
    std::string path;
    int fd = -1;
    struct stat identity {};
    std::shared_ptr<const RegistryStore> store;
};

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}
ParsedFile& Cache(const std::string& path) {
    static ParsedFile caches[2];
    return caches[path == MachineRegistryFilePath() ? 1 : 0];
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Makes `fd` (open on `path`, described by `identity`) the cached file.
void Remember(const std::string& path, int fd, const struct stat& identity,
              std::shared_ptr<const RegistryStore> store) {
    ParsedFile& cache = Cache(path);
    if (cache.fd >= 0) close(cache.fd);
    cache = ParsedFile{path, fd, identity, std::move(store)};
}

std::shared_ptr<const RegistryStore> EmptyStore() {
    static const auto empty = std::make_shared<const RegistryStore>();
    return empty;
}

// Why a registry file was not used, for a message that starts with its name.
struct Unusable {
    LONG error = ERROR_SUCCESS;
    std::string problem;
};

Unusable CannotRead(const files::BoundedRead& read) {
    const LONG error =
        read.problem == files::FileProblem::CannotRead && read.error == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
    return {error, read.Describe(MaxRegistryFileBytes)};
}

// Loads one registry file into `store`; an absent file is an empty store.
Unusable LoadFile(const std::string& path, std::shared_ptr<const RegistryStore>& store) {
    std::lock_guard<std::mutex> lock(CacheMutex());
    int fd = -1;
    struct stat identity {};
    const files::BoundedRead opened = files::OpenRegularFile(path, fd, identity);
    if (opened.problem == files::FileProblem::Missing) {
        store = EmptyStore();
        return {};
    }
    if (!opened.Ok()) return CannotRead(opened);
    if (std::string distrust = CheckTrust(path, identity); !distrust.empty()) {
        close(fd);
        return {ERROR_ACCESS_DENIED, "refused: " + distrust};
    }
    const ParsedFile& cache = Cache(path);
    if (cache.store && cache.path == path && SameFile(cache.identity, identity)) {
        close(fd);
        store = cache.store;
        return {};
    }
    std::string text;
    if (const files::BoundedRead read = files::ReadRegularFile(fd, identity, MaxRegistryFileBytes, text); !read.Ok()) {
        close(fd);
        return CannotRead(read);
    }
    std::string problem;
    auto parsed = ParseRegistryText(text, problem);
    if (!parsed) {
        close(fd);
        return {ERROR_REGISTRY_CORRUPT, "is damaged: " + problem};
    }
    store = std::make_shared<const RegistryStore>(std::move(*parsed));
    Remember(path, fd, identity, store);
    return {};
}

// Loads the file the user's changes or reads depend on: a problem is
// reported and its error returned.
LONG LoadRequiredFile(const std::string& path, std::shared_ptr<const RegistryStore>& store) {
    const Unusable unusable = LoadFile(path, store);
    if (unusable.error != ERROR_SUCCESS) ReportOnce("registry file " + path + " " + unusable.problem);
    return unusable.error;
}

// The machine-wide file only adds to the user's: one that cannot be used is
// reported and skipped, so that it never hides the user's own registrations.
std::shared_ptr<const RegistryStore> LoadMachineFile(const std::string& path) {
    std::shared_ptr<const RegistryStore> store;
    const Unusable unusable = LoadFile(path, store);
    if (unusable.error == ERROR_SUCCESS) return store;
    ReportOnce("registry file " + path + " " + unusable.problem +
               "; it is skipped, and only this user's own registrations are used");
    return EmptyStore();
}

// After a write under the lock: the file just written is the store in hand.
void RememberWritten(const std::string& path, RegistryStore&& written) {
    std::lock_guard<std::mutex> lock(CacheMutex());
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat identity {};
    if (fstat(fd, &identity) != 0) {
        close(fd);
        return;
    }
    Remember(path, fd, identity, std::make_shared<const RegistryStore>(std::move(written)));
}

// The user's store over the machine's, made again only when either changed.
std::shared_ptr<const RegistryStore> Layered(const std::shared_ptr<const RegistryStore>& user,
                                             const std::shared_ptr<const RegistryStore>& machine) {
    static std::mutex mutex;
    static std::shared_ptr<const RegistryStore> lastUser, lastMachine, lastLayered;
    std::lock_guard<std::mutex> lock(mutex);
    if (user != lastUser || machine != lastMachine) {
        auto layered = std::make_shared<RegistryStore>(*user);
        // A key the user has wins whole; the machine's other keys show beneath.
        for (const auto& [path, key] : *machine) layered->try_emplace(path, key);
        lastUser = user;
        lastMachine = machine;
        lastLayered = std::move(layered);
    }
    return lastLayered;
}

// ---- Changes ------------------------------------------------------------------

// The file a change replaces, and how it is made; or why it may not be changed.
struct ChangedFile {
    LONG error = ERROR_SUCCESS;
    std::string path;
    bool machineWide = false;
};

ChangedFile FileToChange() {
    const std::string named = RegistryFilePath();
    const bool machineWide = named == MachineRegistryFilePath();
    // A registry file that is a symbolic link stays one: its target is read and
    // replaced, when the links and the file are the user's own.
    const files::Replacement replacement = files::FindReplacement(named);
    if (!replacement.Ok()) {
        ReportOnce("registry file " + named + " " + replacement.Describe() + "; it is not changed");
        return {ERROR_ACCESS_DENIED, {}};
    }
    if (const int error =
            files::MakeFolders(files::ParentFolder(replacement.file), machineWide ? MachineFolderMode : UserFolderMode);
        error != 0)
        return {Win32ErrorFromErrno(error), {}};
    return {ERROR_SUCCESS, replacement.file, machineWide};
}

// Writes `store` as the file, which the caller has locked.
LONG WriteStore(const ChangedFile& file, RegistryStore&& store) {
    if (const int error = files::ReplaceFileAtomically(file.path, FormatRegistryText(store),
                                                       file.machineWide ? MachineFileMode : UserFileMode);
        error != 0)
        return Win32ErrorFromErrno(error);
    RememberWritten(file.path, std::move(store));
    return ERROR_SUCCESS;
}

// The transaction this process has open: the file, held locked, and the store
// that its changes have made so far.
struct OpenTransaction {
    ChangedFile file;
    std::unique_ptr<files::FileLock> lock;
    std::shared_ptr<const RegistryStore> store;
    bool changed = false;
};

std::mutex& TransactionMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<OpenTransaction>& Transaction() {
    static std::optional<OpenTransaction> transaction;
    return transaction;
}

// The store of the open transaction; none without one.
std::shared_ptr<const RegistryStore> TransactionStore() {
    std::lock_guard<std::mutex> lock(TransactionMutex());
    return Transaction() ? Transaction()->store : nullptr;
}

}  // namespace

bool KeyPathLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldForOrder(x)) < static_cast<unsigned char>(FoldForOrder(y));
    });
}

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(text::FoldAscii(x)) < static_cast<unsigned char>(text::FoldAscii(y));
    });
}

std::size_t KeyDepth(std::string_view path) {
    if (path.empty()) return 0;
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1;
}

bool KeyPathWithinBounds(std::string_view path) {
    if (KeyDepth(path) > MaxKeyDepth) return false;
    while (!path.empty()) {
        const auto end = path.find('\\');
        if (Utf16Length(path.substr(0, end)) > MaxKeyNameLength) return false;
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    }
    return true;
}

std::string RegistryFilePath() {
    if (const char* explicitPath = std::getenv("VEMRA_REGISTRY"); explicitPath && *explicitPath) return explicitPath;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/')
        return std::string(dataHome) + "/vemra/registry.reg";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/vemra/registry.reg";
}

std::string MachineRegistryFilePath() {
    if (const char* explicitPath = std::getenv("VEMRA_MACHINE_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    return VEMRA_MACHINE_REGISTRY_FILE;
}

std::optional<RegistryStore> ParseRegistryText(std::string_view text, std::string& problem) {
    if (text.empty()) return RegistryStore{};
    if (text.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark) text.remove_prefix(Utf8ByteOrderMark.size());
    if (text.find('\0') != std::string_view::npos) {
        problem = "the file holds a zero byte; it is not a registry export";
        return std::nullopt;
    }
    RegistryStore store;
    RegistryKey* current = nullptr;
    bool sawHeader = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text::TrimEnd(text.substr(0, end), LineEndBlanks);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const auto fail = [&](const std::string& why) {
            problem = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (!sawHeader) {
            if (line != FileHeader) return fail("the first line is not \"" + std::string(FileHeader) + "\"");
            sawHeader = true;
            continue;
        }
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a key line does not end in ']'");
            const std::string_view name = line.substr(1, line.size() - 2);
            if (name == RootName) {
                current = nullptr;
                continue;
            }
            if (name.substr(0, RootName.size() + 1) != std::string(RootName) + "\\")
                return fail("the key is not below HKEY_CLASSES_ROOT");
            const std::string_view path = name.substr(RootName.size() + 1);
            if (!ValidKeyPath(path)) return fail("the key name is not valid");
            if (!KeyPathWithinBounds(path))
                return fail("a key name is longer than 255 characters or more than 512 levels deep");
            CreateKeyWithParents(store, path);
            current = &store.find(path)->second;
            continue;
        }
        if (!current) return fail("a value outside any key below HKEY_CLASSES_ROOT");
        std::size_t pos = 0;
        std::string name;
        if (line.front() == '@') {
            pos = 1;
        } else if (!ReadQuoted(line, pos, name)) {
            return fail("a value name is not a quoted string");
        } else if (name.empty()) {
            return fail("an empty value name (the default value is written @)");
        }
        if (pos >= line.size() || line[pos] != '=') return fail("'=' expected after the value name");
        ++pos;
        std::string data;
        if (!ReadQuoted(line, pos, data)) return fail("the value is not a quoted string");
        if (pos != line.size()) return fail("text after the value");
        current->values[name] = data;
    }
    if (!sawHeader) {
        problem = "the file is empty";
        return std::nullopt;
    }
    return store;
}

std::string FormatRegistryText(const RegistryStore& store) {
    std::string text(FileHeader);
    text += "\n\n";
    for (auto it = store.begin(); it != store.end(); ++it) {
        const RegistryKey& key = it->second;
        const auto next = std::next(it);
        // A key without values is left to its subkey only when the subkey spells
        // it the same way: names compare without case, but a file keeps the
        // spelling a key was created with.
        const bool impliedBySubkey = next != store.end() && IsSelfOrDescendant(next->first, key.path) &&
                                     next->second.path.compare(0, key.path.size(), key.path) == 0;
        if (key.values.empty() && impliedBySubkey) continue;
        text += "[";
        text += RootName;
        text += "\\";
        text += key.path;
        text += "]\n";
        for (const auto& [name, data] : key.values) {
            if (name.empty()) {
                text += '@';
            } else {
                text += '"';
                text += Escape(name);
                text += '"';
            }
            text += "=\"";
            text += Escape(data);
            text += "\"\n";
        }
        text += "\n";
    }
    return text;
}

LONG ReadRegistry(std::shared_ptr<const RegistryStore>& store) {
    const std::string userPath = RegistryFilePath();
    const std::string machinePath = MachineRegistryFilePath();
    if (auto changing = TransactionStore())
        store = std::move(changing);
    else if (const LONG error = LoadRequiredFile(userPath, store); error != ERROR_SUCCESS)
        return error;
    if (machinePath == userPath) return ERROR_SUCCESS;
    const std::shared_ptr<const RegistryStore> machine = LoadMachineFile(machinePath);
    if (!machine->empty()) store = Layered(store, machine);
    return ERROR_SUCCESS;
}

LONG UpdateRegistry(const std::function<LONG(RegistryStore&)>& change) {
    {
        std::lock_guard<std::mutex> guard(TransactionMutex());
        if (std::optional<OpenTransaction>& transaction = Transaction()) {
            RegistryStore store = *transaction->store;
            if (const LONG result = change(store); result != ERROR_SUCCESS) return result;
            transaction->store = std::make_shared<const RegistryStore>(std::move(store));
            transaction->changed = true;
            return ERROR_SUCCESS;
        }
    }
    const ChangedFile file = FileToChange();
    if (file.error != ERROR_SUCCESS) return file.error;
    const files::FileLock lock(file.path, files::FileLock::Place::LockFileBeside);
    if (lock.Error() != 0) return Win32ErrorFromErrno(lock.Error());
    std::shared_ptr<const RegistryStore> current;
    LONG result = LoadRequiredFile(file.path, current);
    if (result != ERROR_SUCCESS) return result;
    RegistryStore store = *current;
    current.reset();
    result = change(store);
    if (result != ERROR_SUCCESS) return result;
    return WriteStore(file, std::move(store));
}

namespace {

// Opens the process's transaction; a transaction begun inside another is part of it.
LONG BeginTransaction(bool& holding) {
    holding = false;
    std::lock_guard<std::mutex> guard(TransactionMutex());
    std::optional<OpenTransaction>& transaction = Transaction();
    if (transaction) return ERROR_SUCCESS;
    ChangedFile file = FileToChange();
    if (file.error != ERROR_SUCCESS) return file.error;
    auto lock = std::make_unique<files::FileLock>(file.path, files::FileLock::Place::LockFileBeside);
    if (lock->Error() != 0) return Win32ErrorFromErrno(lock->Error());
    std::shared_ptr<const RegistryStore> store;
    if (const LONG error = LoadRequiredFile(file.path, store); error != ERROR_SUCCESS) return error;
    transaction = OpenTransaction{std::move(file), std::move(lock), std::move(store)};
    holding = true;
    return ERROR_SUCCESS;
}

// Closes the process's transaction, writing its store first when asked and
// changed; the lock goes with it.
LONG EndTransaction(bool write) {
    std::lock_guard<std::mutex> guard(TransactionMutex());
    std::optional<OpenTransaction>& transaction = Transaction();
    LONG result = ERROR_SUCCESS;
    if (write && transaction->changed) result = WriteStore(transaction->file, RegistryStore(*transaction->store));
    transaction.reset();
    return result;
}

}  // namespace

std::string JoinKeyPath(std::string_view parent, std::string_view child) {
    if (parent.empty()) return std::string(child);
    if (child.empty()) return std::string(parent);
    return std::string(parent) + "\\" + std::string(child);
}

bool KeyExists(const RegistryStore& store, std::string_view path) {
    return path.empty() || store.find(path) != store.end();
}

void CreateKeyWithParents(RegistryStore& store, std::string_view path) {
    for (std::size_t end = 0; end != std::string_view::npos;) {
        end = path.find('\\', end + 1);
        const std::string_view prefix = path.substr(0, end);
        if (store.find(prefix) == store.end()) store.emplace(std::string(prefix), RegistryKey{std::string(prefix), {}});
    }
}

void DeleteKeyTree(RegistryStore& store, std::string_view path, bool keepKeyItself) {
    // A key's subkeys follow it directly in the store's order.
    auto first = path.empty() ? store.begin() : store.lower_bound(path);
    auto last = first;
    while (last != store.end() && IsSelfOrDescendant(last->first, path)) ++last;
    const bool selfPresent = !path.empty() && first != store.end() && first->first.size() == path.size() &&
                             IsSelfOrDescendant(first->first, path);
    if (keepKeyItself && selfPresent) {
        first->second.values.clear();
        ++first;
    }
    store.erase(first, last);
}

bool HasSubkeys(const RegistryStore& store, std::string_view path) {
    if (path.empty()) return !store.empty();
    auto it = store.upper_bound(path);
    if (it == store.end()) return false;
    const std::string prefix = std::string(path) + "\\";
    const std::string_view next = it->first;
    return next.size() > prefix.size() && !KeyPathLess{}(next.substr(0, prefix.size()), prefix) &&
           !KeyPathLess{}(prefix, next.substr(0, prefix.size()));
}

std::optional<std::string> QueryValue(const RegistryStore& store, std::string_view path, std::string_view name) {
    const auto key = store.find(path);
    if (key == store.end()) return std::nullopt;
    const auto value = key->second.values.find(name);
    if (value == key->second.values.end()) return std::nullopt;
    return value->second;
}

std::optional<std::string> ReadRegistryValue(std::string_view path, std::string_view name, LONG* error) {
    std::shared_ptr<const RegistryStore> store;
    const LONG result = ReadRegistry(store);
    if (error) *error = result;
    if (result != ERROR_SUCCESS) return std::nullopt;
    auto value = QueryValue(*store, path, name);
    if (!value && error) *error = ERROR_FILE_NOT_FOUND;
    return value;
}

RegistryTransaction::RegistryTransaction() : begun_(BeginTransaction(holding_)) {}

RegistryTransaction::~RegistryTransaction() {
    if (holding_) EndTransaction(false);
}

LONG RegistryTransaction::Commit() {
    if (!holding_) return ERROR_SUCCESS;
    holding_ = false;
    return EndTransaction(true);
}

}  // namespace vemra::platform
