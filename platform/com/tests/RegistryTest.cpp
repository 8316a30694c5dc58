// HKEY_CLASSES_ROOT as a per-user file in the registry editor's export format.
#include <fstream>
#include <sstream>
#include <vector>

#include "CaseName.h"
#include "ChildProcesses.h"
#include "ComTestSupport.h"

#include <vemra_registry.h>

namespace vemra::test {
namespace {

namespace fs = std::filesystem;

// On success the caller owns the handle put in `result` and closes it with RegCloseKey. Without
// `result` the handle is closed here, so a test that just needs the key to exist leaks nothing.
LONG CreateKey(const std::string& path, HKEY* result = nullptr) {
    HKEY key = nullptr;
    const LONG error =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (result)
        *result = key;
    else if (key)
        RegCloseKey(key);
    return error;
}

// A null `name` sets the key's default value, the one the file shows as `@`. The size passed is in
// bytes and counts the terminating zero: "12345" is handed over as (5 + 1) * 2 = 12 bytes.
LONG SetString(HKEY key, const char* name, const OleString& value) {
    const OleString wideName = name ? Wide(name) : OleString();
    return RegSetValueExW(key, name ? wideName.c_str() : nullptr, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(OLECHAR)));
}

// Opens, reads and closes in one go, so each call looks the key up afresh. `value` changes on
// success alone; after an error it still holds what an earlier query put there. The buffer takes
// 511 units of text and the terminator.
LONG QueryString(const std::string& path, const char* name, OleString& value) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(path).c_str(), 0, KEY_READ, &key);
    if (error != ERROR_SUCCESS) return error;
    OLECHAR buffer[512];
    DWORD size = sizeof buffer;
    const OleString wideName = name ? Wide(name) : OleString();
    error = RegQueryValueExW(key, name ? wideName.c_str() : nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                             &size);
    // Closed before the result is looked at, so that a failed read gives its handle back too.
    RegCloseKey(key);
    // `size` comes back in bytes with the terminator counted: 12 bytes / 2 - 1 = 5 characters.
    // This relies on the value having been stored with its terminator, as SetString does.
    if (error == ERROR_SUCCESS) value.assign(buffer, size / sizeof(OLECHAR) - 1);
    return error;
}

class RegistryTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so keys made by one test are not there
    // in the next.
    TemporaryRegistry registry_;
};

TEST_F(RegistryTest, FileReadsAsARegistryExport) {
    HKEY key = nullptr;
    // The parent Sample.Class is not created by a call of its own; the file text below has no
    // section for it.
    ASSERT_EQ(CreateKey("Sample.Class\\CLSID", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, nullptr, Wide("{00000000-0000-0000-0000-000000000001}")), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Quoted", Wide("say \"C:\\dir\\it's\"")), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(CreateKey("Sample.Class\\Empty"), ERROR_SUCCESS);
    // Pins the format byte by byte: the default value is `@`, a backslash and a double quote each
    // get a backslash in front, and the apostrophe stays bare. A blank line closes each section,
    // and a key without values still gets one, or Empty would be lost.
    EXPECT_EQ(ReadText(registry_.File()),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CLASSES_ROOT\\Sample.Class\\CLSID]\n"
              "@=\"{00000000-0000-0000-0000-000000000001}\"\n"
              "\"Quoted\"=\"say \\\"C:\\\\dir\\\\it's\\\"\"\n\n"
              "[HKEY_CLASSES_ROOT\\Sample.Class\\Empty]\n\n");
    OleString value;
    // Both the path and the value name are spelled in lower case here, unlike in the calls that
    // made them.
    ASSERT_EQ(QueryString("sample.class\\clsid", "quoted", value), ERROR_SUCCESS) << "names ignore case";
    EXPECT_EQ(Narrow(value.c_str()), "say \"C:\\dir\\it's\"");
    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide("Sample.Class").c_str(), 0, KEY_READ, &parent), ERROR_SUCCESS)
        << "a parent without values is implied by its subkeys";
    RegCloseKey(parent);
}

TEST_F(RegistryTest, NonAsciiTextSurvives) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey("Unicode", &key), ERROR_SUCCESS);
    // Covers one accented letter, two characters beyond the Latin range and one that takes two
    // UTF-16 units, so a conversion that handles units one by one would break the last.
    const OleString text = u"Caf\u00e9 \u6e2c\u5b9a \U0001F600";
    ASSERT_EQ(SetString(key, nullptr, text), ERROR_SUCCESS);
    RegCloseKey(key);
    OleString value;
    ASSERT_EQ(QueryString("Unicode", nullptr, value), ERROR_SUCCESS);
    // Compared as UTF-16, so that a fault in narrowing the text for the comparison can neither
    // hide nor cause a difference.
    EXPECT_TRUE(value == text);
}

TEST_F(RegistryTest, QueriesReportSizesAndMissingEntries) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey("Sizes", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, nullptr, Wide("12345")), ERROR_SUCCESS);
    DWORD size = 0;
    // With no buffer the call is a question about the size, and that counts as success.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6 * sizeof(OLECHAR));
    OLECHAR small[3];
    // `size` is input and output: it goes in as the room there is, 3 units or 6 bytes, and comes
    // back as the 12 bytes needed. It has to be set again before the call because the one above
    // left 12 in it.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6 * sizeof(OLECHAR));
    // A missing value is reported as not found even when only its size is asked for.
    EXPECT_EQ(RegQueryValueExW(key, Wide("Absent").c_str(), nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The line feed is refused when the value is set, before it could split the entry and damage
    // the file for later reads.
    EXPECT_EQ(SetString(key, "Lines", Wide("one\ntwo")), ERROR_INVALID_DATA) << "one value per line in the file";
    RegCloseKey(key);
    HKEY absent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide("No\\Such\\Key").c_str(), 0, KEY_READ, &absent),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves no handle behind, so there is nothing to close.
    EXPECT_EQ(absent, nullptr);
}

TEST_F(RegistryTest, KeysAreDeletedSinglyOrAsTrees) {
    ASSERT_EQ(CreateKey("Tree\\Branch\\Leaf"), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey("TreeHouse"), ERROR_SUCCESS);
    // Tree has no section of its own and exists through Tree\Branch\Leaf alone, yet it counts as a
    // key with subkeys, which the single delete refuses.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, Wide("Tree").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, Wide("Tree\\Branch\\Leaf").c_str()), ERROR_SUCCESS);
    // Succeeds although the leaf is already gone: deleting a key must leave its parents in place,
    // even those that were just implied by it. The other spelling checks that deletion ignores
    // case as well.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide("TREE").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide("Tree").c_str()), ERROR_FILE_NOT_FOUND);
    // TreeHouse begins with the letters of Tree. A deletion that matched by prefix without looking
    // for the separator would take it along.
    EXPECT_EQ(ReadText(registry_.File()), "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\TreeHouse]\n\n");
}

// "k\k\...\k", `levels` deep.
std::string DeepPath(int levels) {
    // The first level is there before the loop, which adds the other levels - 1: DeepPath(3) gives
    // k\k\k.
    std::string path = "k";
    for (int level = 1; level < levels; ++level) path += "\\k";
    return path;
}

// One create call at or just past a limit. `existingKey` is built beforehand and may be empty;
// `newKey` is then created below it in a single call, which has to return `expected`.
struct BoundCase {
    const char* name;
    std::string existingKey;  // made first, in steps the create call allows
    std::string newKey;
    LONG expected;
};

// Repeats a whole piece of text, where the std::string constructor used for the plain names
// repeats a single char.
std::string RepeatText(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

class KeyBounds : public ::testing::TestWithParam<BoundCase> {
protected:
    TemporaryRegistry registry_;
};

TEST_P(KeyBounds, CreateKeepsWindowsBoundsOnNamesAndDepth) {
    const BoundCase& bound = GetParam();
    const std::string& existing = bound.existingKey;
    // `end` marks how much of the path exists so far, and each turn moves it up to 32 separators
    // further. For DeepPath(511) the first turn creates k\...\k of 32 levels (63 characters), the
    // fifteenth reaches 480 levels and the sixteenth finds no more separators and creates the full
    // path.
    for (std::size_t end = 0; end < existing.size();) {
        // 32 levels a call, as Windows allows.
        std::size_t next = end;
        // The test for npos has to stop the loop, since npos + 1 wraps to 0 and the search would
        // start again at the front of the path.
        for (int level = 0; level < 32 && next != std::string::npos; ++level) next = existing.find('\\', next + 1);
        end = next == std::string::npos ? existing.size() : next;
        ASSERT_EQ(CreateKey(existing.substr(0, end)), ERROR_SUCCESS);
    }
    const std::string key = existing.empty() ? bound.newKey : existing + "\\" + bound.newKey;
    // Read after the existing part is in place, so the comparison below covers the tested call
    // alone.
    const std::string before = ReadText(registry_.File());
    EXPECT_EQ(CreateKey(key), bound.expected);
    // A refused create must leave no trace, not even the upper levels of the path that were within
    // the limits.
    if (bound.expected != ERROR_SUCCESS) {
        EXPECT_EQ(ReadText(registry_.File()), before);
    }
}

// Three limits, each tried on both sides: 255 characters for a name, wherever it stands in the
// path; 512 levels for a key (511 + 1 passes, 512 + 1 fails); and 32 new levels for one call. The
// last case has 33 levels in its path but makes just 3 of them, so what counts is the levels
// created, not the levels named.
INSTANTIATE_TEST_SUITE_P(
    Registry, KeyBounds,
    ::testing::Values(BoundCase{"Name255", "", std::string(255, 'n'), ERROR_SUCCESS},
                      BoundCase{"Name256", "", std::string(256, 'n'), ERROR_INVALID_PARAMETER},
                      BoundCase{"LongNameDeepInPath", "Outer", std::string(256, 'n') + "\\Leaf",
                                ERROR_INVALID_PARAMETER},
                      BoundCase{"Name255NonAscii", "", RepeatText("\xE9", 255), ERROR_SUCCESS},
                      BoundCase{"Name256NonAscii", "", RepeatText("\xE9", 256), ERROR_INVALID_PARAMETER},
                      BoundCase{"Depth512", DeepPath(511), "k", ERROR_SUCCESS},
                      BoundCase{"Depth513", DeepPath(512), "k", ERROR_INVALID_PARAMETER},
                      BoundCase{"ThirtyTwoNewLevels", "", DeepPath(32), ERROR_SUCCESS},
                      BoundCase{"ThirtyThreeNewLevels", "", DeepPath(33), ERROR_INVALID_PARAMETER},
                      BoundCase{"ThirtyThreeLevelsMostExisting", DeepPath(30), DeepPath(3), ERROR_SUCCESS}),
    vemra::test::CaseName());

TEST_F(RegistryTest, FileGrowsOnlyByWhatWasWritten) {
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    // One section with 512 levels. If its 511 parents were written out as sections of their own,
    // their paths alone would add 1 + 3 + ... + 1021 = 261121 characters to a file of little more
    // than a thousand.
    const std::string deep = "[HKEY_CLASSES_ROOT\\" + DeepPath(512) + "]\n@=\"deep\"\n\n";
    // The unnamed stream is closed at the end of the statement, so the text is on file before the
    // next registry call reads it.
    std::ofstream(registry_.File(), std::ios::binary) << header << deep;
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey("Written", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, nullptr, Wide("value")), ERROR_SUCCESS);
    RegCloseKey(key);
    // The deep key comes first although 'W' has a smaller character code than 'k'; a plain
    // byte-order sort of the keys would fail here.
    EXPECT_EQ(ReadText(registry_.File()), header + deep + "[HKEY_CLASSES_ROOT\\Written]\n@=\"value\"\n\n");
    OleString value;
    EXPECT_EQ(QueryString(DeepPath(512), nullptr, value), ERROR_SUCCESS);
    EXPECT_EQ(Narrow(value.c_str()), "deep");
}

// A key without values that its subkey spells another way keeps its own
// spelling when the file is written again (found by the registry fuzz target).
TEST_F(RegistryTest, AKeySpelledOtherwiseThanItsSubkeyKeepsItsSpelling) {
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    // Parent and PARENT name the same key, since names ignore case, but the file holds both
    // spellings.
    const std::string keys = "[HKEY_CLASSES_ROOT\\Parent]\n\n[HKEY_CLASSES_ROOT\\PARENT\\Child]\n@=\"child\"\n\n";
    std::ofstream(registry_.File(), std::ios::binary) << header << keys;
    HKEY key = nullptr;
    // The change is to an unrelated key; it is there to make the registry write the whole file
    // again from what it parsed.
    ASSERT_EQ(CreateKey("Written", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, nullptr, Wide("value")), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadText(registry_.File()),
              header + "[HKEY_CLASSES_ROOT\\Parent]\n\n[HKEY_CLASSES_ROOT\\PARENT\\Child]\n@=\"child\"\n\n" +
                  "[HKEY_CLASSES_ROOT\\Written]\n@=\"value\"\n\n");
}

// Reads share the parsed file while it is unchanged; every kind of change is seen.
TEST_F(RegistryTest, ReadsSeeEveryChangeOfTheFile) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey("Seen", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, nullptr, Wide("first")), ERROR_SUCCESS);
    RegCloseKey(key);
    OleString value;
    ASSERT_EQ(QueryString("Seen", nullptr, value), ERROR_SUCCESS);

    // The query above has made this process parse the file. The change comes from outside the
    // process, so nothing in its own memory can tell it that the parsed contents are out of date.
    ASSERT_TRUE(RunInChildProcesses(1, [](int) {
        HKEY other = nullptr;
        return CreateKey("Seen", &other) == ERROR_SUCCESS && SetString(other, nullptr, Wide("second")) == ERROR_SUCCESS;
    }));
    ASSERT_EQ(QueryString("Seen", nullptr, value), ERROR_SUCCESS);
    EXPECT_EQ(Narrow(value.c_str()), "second") << "a write by another process";

    {
        // An edit in place keeps the file's inode.
        std::fstream file(registry_.File(), std::ios::in | std::ios::out | std::ios::binary);
        const std::string text = ReadText(registry_.File());
        const auto at = text.find("second");
        ASSERT_NE(at, std::string::npos);
        file.seekp(static_cast<std::streamoff>(at));
        // "edited" is as long as "second", so the file keeps its size as well as its inode, and a
        // check of those two would miss the change. The stream closes at the end of the block,
        // which puts the text on file before the next query.
        file << "edited";
    }
    ASSERT_EQ(QueryString("Seen", nullptr, value), ERROR_SUCCESS);
    EXPECT_EQ(Narrow(value.c_str()), "edited") << "an edit in place";
}

// An array rather than a pointer, so that sizeof knows the full length in spite of the zero byte
// in the key's name.
constexpr char ZeroByteText[] = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\K\0ey]\n";

TEST_F(RegistryTest, DamagedFileGivesAClearErrorAndIsNeverOverwritten) {
    // The length is given because the constructor for plain C strings would stop at the zero byte
    // and test a file cut off after `\K`. The 1 taken off is the literal's own terminator.
    const std::string WithZeroByte(ZeroByteText, sizeof ZeroByteText - 1);
    // Each text breaks one rule of the format, such as the exact first line, the root key, string
    // values alone, closed quotes and brackets, or no empty name in a path. The last two show that
    // the limits of 255 characters and 512 levels hold for reading as for creating.
    const std::vector<std::string> damaged = {
        "\xEF\xBB\xBF",
        "\n",
        "REGEDIT4\n",
        "Windows Registry Editor Version 5.00\n\n@=\"value before any key\"\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Key\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Key]\n\"Count\"=dword:00000001\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Key]\n@=\"unterminated\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Key]\n@=\"a\" trailing\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Key\\\\Empty]\n",
        WithZeroByte,
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\" + std::string(256, 'n') + "]\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\" + DeepPath(513) + "]\n",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        // Opening truncates the file, so each damaged text stands alone and does not follow the
        // one before it.
        std::ofstream(registry_.File(), std::ios::binary) << text;
        HKEY key = nullptr;
        // The file is refused as a whole: even where the section for Key reads well and the damage
        // comes after it, the answer is corrupt, not the key.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide("Key").c_str(), 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
        // A write replaces the file with what was parsed from it, so going on here would drop the
        // parts that could not be read.
        EXPECT_EQ(CreateKey("Other"), ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(ReadText(registry_.File()), text);
        CLSID clsid{};
        // The look-up of a class passes the registry's own error on, so a damaged file is not
        // mistaken for a class that is not registered.
        EXPECT_EQ(CLSIDFromProgID(Wide("Any.Class").c_str(), &clsid), HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT));
    }
}

// As `touch` leaves it, or a tool that emptied it.
TEST_F(RegistryTest, AZeroByteFileIsAnEmptyRegistry) {
    // Creates the file with no bytes at all. A file with a single line feed is among the damaged
    // ones above; just the length of zero is taken as empty.
    std::ofstream(registry_.File(), std::ios::binary).flush();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide("Key").c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The first write also supplies the header line that the empty file lacked.
    ASSERT_EQ(CreateKey("Key"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(registry_.File()), "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Key]\n\n");
}

TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    constexpr int processes = 4;
    constexpr int keysEach = 8;
    // Failures are counted and handed back as the child's result, since an expectation that fails
    // in a child process is not recorded in this one.
    EXPECT_TRUE(RunInChildProcesses(processes, [](int p) {
        int failures = 0;
        for (int k = 0; k < keysEach; ++k) {
            HKEY key = nullptr;
            const std::string name = "Writer" + std::to_string(p) + "\\Key" + std::to_string(k);
            failures += CreateKey(name, &key) != ERROR_SUCCESS;
            failures += SetString(key, nullptr, Wide(name)) != ERROR_SUCCESS;
            RegCloseKey(key);
        }
        return failures == 0;
    }));
    // Four writers with eight keys each must leave 32 keys. If two of them read the same old file
    // and each wrote its own version, the later one would wipe out the other's key and a query
    // here would fail.
    for (int p = 0; p < processes; ++p) {
        for (int k = 0; k < keysEach; ++k) {
            const std::string name = "Writer" + std::to_string(p) + "\\Key" + std::to_string(k);
            OleString value;
            EXPECT_EQ(QueryString(name, nullptr, value), ERROR_SUCCESS) << name;
            EXPECT_EQ(Narrow(value.c_str()), name);
        }
    }
    // Replacing the file must not leave temporary files in the folder; the lock file may stay.
    for (const auto& entry : fs::directory_iterator(registry_.Folder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << "left behind: " << name;
    }
}

TEST_F(RegistryTest, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    const fs::path target = registry_.Folder() / "elsewhere" / "real.reg";
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Old]\n\n";
    // The target is relative to the folder of the link, not to where the test runs. The link has
    // to be made before the first key, as create_symlink fails when the name is already taken.
    fs::create_symlink("elsewhere/real.reg", registry_.File());
    ASSERT_EQ(CreateKey("New"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_symlink(registry_.File()));
    // New stands before Old though it was added later: the file is in order of names, not of
    // creation.
    EXPECT_EQ(ReadText(target),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\New]\n\n[HKEY_CLASSES_ROOT\\Old]\n\n");
}

// The registry file is replaced through the user's own links only (the
// cases of links and their owners are the file layer's own tests).
TEST_F(RegistryTest, ADanglingLinkIsRefusedAndItsTargetNeverMade) {
    const fs::path target = registry_.Folder() / "elsewhere" / "real.reg";
    fs::create_symlink(target, registry_.File());
    // The refusal is also explained on stderr, so the capture has to surround the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateKey("New"), ERROR_ACCESS_DENIED);
    const std::string messages = testing::internal::GetCapturedStderr();
    // Asks for the folder rather than the file, so that a folder made on the way to the target
    // would be noticed too.
    EXPECT_FALSE(fs::exists(target.parent_path()));
    EXPECT_TRUE(fs::is_symlink(registry_.File()));
    // The middle part is the wording Replacement::Describe gives for a dangling link.
    EXPECT_EQ(messages, "registry file " + registry_.File() + " is a symbolic link to " + target.string() +
                            ", which does not exist; it is not changed\n");
}

// Within a transaction, changes are seen at once by this process and written
// once, at its Commit; without Commit nothing is written.
TEST_F(RegistryTest, ATransactionWritesItsChangesOnceAtItsCommit) {
    ASSERT_EQ(CreateKey("Before"), ERROR_SUCCESS);
    const std::string before = ReadText(registry_.File());
    {
        // Goes out of scope without a Commit, which is how a transaction is given up. It has to be
        // gone before the next one begins, or that would be an inner one.
        platform::RegistryTransaction abandoned;
        ASSERT_EQ(abandoned.Begun(), ERROR_SUCCESS);
        ASSERT_EQ(CreateKey("Abandoned"), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadText(registry_.File()), before);

    platform::RegistryTransaction transaction;
    ASSERT_EQ(transaction.Begun(), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey("Inside\\Key", &key), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, nullptr, Wide("value")), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide("Before").c_str()), ERROR_SUCCESS);
    OleString value;
    // Reads in this process see the new key and miss the deleted one, while the file still holds
    // its old text.
    EXPECT_EQ(QueryString("Inside\\Key", nullptr, value), ERROR_SUCCESS);
    EXPECT_EQ(Narrow(value.c_str()), "value");
    EXPECT_EQ(QueryString("Before", nullptr, value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadText(registry_.File()), before) << "nothing is written before the end";
    {
        platform::RegistryTransaction inner;
        EXPECT_EQ(inner.Begun(), ERROR_SUCCESS);
        // Succeeds but writes nothing: the changes wait for the outer Commit.
        EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
        EXPECT_EQ(ReadText(registry_.File()), before) << "an inner transaction is part of the outer";
    }
    // The creation, the value and the deletion reach the file together, so Before is gone and
    // Inside\Key is there.
    EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(registry_.File()),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Inside\\Key]\n@=\"value\"\n\n");
}

TEST(RegistryLocation, DefaultsToTheUsersDataFolder) {
    TemporaryRegistry scratch;
    // The default place is used when this variable does not name a file.
    unsetenv("VEMRA_REGISTRY");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may make the pointer from getenv invalid; after that `oldData` just
    // tells whether the variable was set.
    const std::string previous = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", scratch.Folder().c_str(), 1);
    EXPECT_EQ(CreateKey("Located"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(scratch.Folder() / "vemra" / "registry.reg"));
    // A variable that was not set is removed again instead of being set to an empty text, which
    // later code could tell apart.
    if (oldData)
        setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace vemra::test
