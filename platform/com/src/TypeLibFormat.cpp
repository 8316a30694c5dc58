/*
 * Turns the text form of a type library into a TypeLibDescription and maps system kinds to their
 * names. ParseTypeLib takes the text line by line, splits each into words and lets the first word
 * choose how the others are read. Order matters: the magic line comes first, then the library
 * line, then types, with members joining the interface declared last. The first bad line ends
 * parsing with an empty result and a message in problem.
 */
#include "TypeLibFormat.h"

#include <charconv>

#include "Guid.h"
#include "Text.h"

namespace vemra::platform {
namespace {

// The position is the SYSKIND value, so the order must follow that enumeration; ReadSysKind and
// SysKindName both index by it.
constexpr const char* SysKindNames[] = {"win16", "win32", "mac", "win64"};
// IUnknown's three and IDispatch's four slots come before an interface's own.
constexpr int FirstMemberSlot = 7;
constexpr std::size_t MaxMembers = 1024;

// Splits a line into words; a double-quoted word may hold blanks, \" and \\.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
    // Emptied here because ParseTypeLib reuses one vector for all its lines.
    words.clear();
    std::size_t pos = 0;
    while (pos < line.size()) {
        // A carriage return counts as a blank, so lines ending in CR LF parse like those ending in
        // LF.
        if (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r') {
            ++pos;
            continue;
        }
        std::string word;
        if (line[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < line.size()) {
                char c = line[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken as it stands, whatever it is. A
                // backslash at the end of the line has nothing to escape and fails.
                if (c == '\\') {
                    if (pos >= line.size()) return false;
                    c = line[pos++];
                }
                word += c;
            }
            if (!closed) return false;
        } else {
            while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') word += line[pos++];
        }
        // A quoted "" is pushed as an empty word, so an empty help text still keeps its place in
        // the word count.
        words.push_back(word);
    }
    return true;
}

template <typename Number>
bool ReadNumber(const std::string& word, Number& value) {
    // The whole word must be a decimal number that fits the type: "12x" stops early and fails, and
    // 70000 is out of range for a WORD.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// The split is at the first dot, so "1.2.3" fails: its second part "2.3" is not a whole number.
bool ReadVersion(const std::string& word, WORD& major, WORD& minor) {
    const auto dot = word.find('.');
    return dot != std::string::npos && ReadNumber(word.substr(0, dot), major) &&
           ReadNumber(word.substr(dot + 1), minor);
}

bool ReadSysKind(const std::string& word, SYSKIND& kind) {
    for (int i = 0; i < 4; ++i) {
        if (word == SysKindNames[i]) {
            kind = static_cast<SYSKIND>(i);
            return true;
        }
    }
    return false;
}

bool ReadType(const std::string& word, VARTYPE& type) {
    if (word != "double") return false;  // the only member type this platform's dispatch serves
    type = VT_R8;
    return true;
}

}  // namespace

// The inverse of ReadSysKind; a value outside the table gives "win32".
const char* SysKindName(SYSKIND kind) {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < 4 ? SysKindNames[index] : "win32";
}

std::optional<TypeLibDescription> ParseTypeLib(std::string_view text, std::string& problem) {
    TypeLibDescription library;
    bool sawMagic = false;
    bool sawLibrary = false;
    int lineNumber = 0;
    std::vector<std::string> w;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // Returns nullopt, so a description filled in halfway does not reach the caller.
        const auto fail = [&](const std::string& why) {
            problem = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (!SplitWords(line, w)) return fail("unterminated string");
        // A quoted empty first word has no front character, hence the test before looking for '#'.
        if (w.empty() || (!w[0].empty() && w[0].front() == '#')) continue;
        if (!sawMagic) {
            // The raw line is compared, so the magic must start in the first column; text after it
            // is ignored.
            if (line.substr(0, TypeLibMagic.size()) != TypeLibMagic) return fail("not a type library");
            sawMagic = true;
            continue;
        }
        const std::string& keyword = w[0];
        if (keyword == "library") {
            std::optional<GUID> guid;
            // The word count is tested first, which makes the later indexes valid. The locale is
            // decimal here, 1033, though registry keys show it as 409.
            if (w.size() != 7 || !(guid = ParseBraceGuid(w[2])) ||
                !ReadVersion(w[3], library.majorVersion, library.minorVersion) || !ReadNumber(w[4], library.lcid) ||
                !ReadSysKind(w[5], library.sysKind))
                return fail("library NAME {LIBID} MAJOR.MINOR LCID SYSKIND \"help\" expected");
            library.name = ToUtf16(w[1]);
            library.guid = *guid;
            library.helpString = ToUtf16(w[6]);
            sawLibrary = true;
        } else if (!sawLibrary) {
            return fail("the library line must come first");
        } else if (keyword == "importlib") {
            if (w.size() != 2) return fail("importlib FILE expected");
            library.importLibraries.push_back(ToUtf16(w[1]));
        } else if (keyword == "coclass") {
            std::optional<GUID> guid;
            if (w.size() != 5 || !(guid = ParseBraceGuid(w[2])))
                return fail("coclass NAME {CLSID} \"help\" DEFAULT-INTERFACE expected");
            // The last word goes into related as a name, without a check that such an interface
            // exists; TypeInfo::GetRefTypeInfo looks it up on request.
            library.types.push_back({TKIND_COCLASS, ToUtf16(w[1]), *guid, ToUtf16(w[3]), 0, ToUtf16(w[4]), {}});
        } else if (keyword == "interface") {
            std::optional<GUID> guid;
            if (w.size() != 6 || !(guid = ParseBraceGuid(w[2])) || w[3] != "dual")
                return fail("interface NAME {IID} dual BASE \"help\" expected");
            const WORD flags = TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FOLEAUTOMATION;
            library.types.push_back({TKIND_DISPATCH, ToUtf16(w[1]), *guid, ToUtf16(w[5]), flags, ToUtf16(w[4]), {}});
        } else if (keyword == "propget" || keyword == "propput") {
            // A member line belongs to the type declared just before it, so a propget directly
            // after a coclass is refused.
            if (library.types.empty() || library.types.back().kind != TKIND_DISPATCH)
                return fail("a member outside an interface");
            TypeLibMember member;
            member.kind = keyword == "propget" ? INVOKE_PROPERTYGET : INVOKE_PROPERTYPUT;
            if (w.size() != 7 || !ReadNumber(w[2], member.id) || !ReadNumber(w[3], member.slot) ||
                !ReadType(w[4], member.type))
                return fail(keyword + " NAME DISPID SLOT double PARAMETER \"help\" expected");
            // The first member must have slot 7, the third slot 9. TypeInfo::Invoke calls through
            // this number, so a gap or a wrong slot would reach another function.
            auto& members = library.types.back().members;
            // Members are listed in slot order after IUnknown's and IDispatch's
            // slots, so every slot lies inside the interface's own table.
            if (member.slot != FirstMemberSlot + static_cast<int>(members.size()))
                return fail("the slot is not the member's place in its interface (" +
                            std::to_string(FirstMemberSlot + members.size()) + ")");
            if (members.size() >= MaxMembers) return fail("too many members in one interface");
            // A getter and a setter may share an id, but the same kind may not appear twice, as
            // TypeInfo::FindMember would find just the first.
            for (const auto& other : members)
                if (other.id == member.id && other.kind == member.kind) return fail("a member is declared twice");
            member.name = ToUtf16(w[1]);
            member.parameterName = ToUtf16(w[5]);
            member.helpString = ToUtf16(w[6]);
            members.push_back(member);
        } else {
            return fail("unknown keyword \"" + keyword + "\"");
        }
    }
    // Reached with empty text, or with nothing but the magic, blank lines and comments; no single
    // line is at fault, so the message gives no number.
    if (!sawLibrary) {
        problem = "no library line";
        return std::nullopt;
    }
    return library;
}

}  // namespace vemra::platform
