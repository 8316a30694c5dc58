/*
 * Exercises reading, listing, writing and deleting of initialization-file entries on real files,
 * comparing the returned text and, after writes, the file's exact bytes. A fixture gives each test
 * a fresh temporary folder and points XDG_CONFIG_HOME into it. Two table-driven suites build on
 * that fixture: each row's maker function puts a link or an unsuitable object in place, then the
 * routines run with standard error captured. The environment, the file-size limit and a signal's
 * handling belong to the whole process, so tests that change them put them back and cannot share a
 * process with others running at the same time.
 */
#include "platform/profile/PrivateProfile.h"

#include "ChildProcesses.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test works in its own temporary folder, which also serves as the
// configuration folder for names without a directory.
class PrivateProfileTest : public ::testing::Test {
protected:
    // The "config" folder is only named here, not created, so a test that writes a file name
    // without a directory also shows that the folder gets made.
    void SetUp() override {
        // mkdtemp replaces the X's in place and returns this same buffer, so it must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/profile-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        // An unset variable is stored as an empty string, which TearDown takes as the sign to
        // unset it again.
        oldXdg_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        file_ = (folder_ / "test.ini").string();
    }
    void TearDown() override {
        if (oldXdg_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
        // remove_all deletes symbolic links without following them, so links to /dev/zero or a
        // system file do no harm to what they lead to.
        fs::remove_all(folder_);
    }

    // Binary mode keeps \r\n and \n as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before the next call reads it.
    void WriteFile(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }
    // A file that cannot be opened gives an empty string, the same as an empty file; tests that
    // must tell them apart check existence separately.
    std::string ReadFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string ReadFile() const { return ReadFile(file_); }

    // The result is built from the returned count and not up to the first null, so lists of names
    // keep their embedded nulls. The buffer starts filled with 'X', so a count larger than what
    // was really written shows up as stray X's in the comparison.
    std::string Get(const char* section, const char* key, const char* fallback = "", DWORD size = 100,
                    DWORD* copied = nullptr) const {
        std::vector<char> buffer(size + 1, 'X');
        const DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file_.c_str());
        if (copied) *copied = n;
        return std::string(buffer.data(), n);
    }

    fs::path folder_;
    std::string oldXdg_;
    std::string file_;
};

TEST_F(PrivateProfileTest, ReadsValuesWhateverTheLetterCaseOfNames) {
    WriteFile(
        "; comment\r\n[Other]\r\nHormone=9\r\n[SETTINGS]\r\n  SICpeptide = False  \r\nQuoted=\" 7 \"\r\nEmpty=\r\n");
    EXPECT_EQ(Get("Settings", "SICPeptide"), "False");
    // Only blanks outside the quotes are dropped: the stored text " 7 " in quotes comes back as a
    // 7 with a blank on either side.
    EXPECT_EQ(Get("settings", "quoted"), " 7 ");
    // A key that is present with no value counts as found, so the default is not used.
    EXPECT_EQ(Get("Settings", "Empty", "dflt"), "");
    EXPECT_EQ(Get("Settings", "Hormone", "dflt"), "dflt");  // belongs to another section
    // Blanks around the default are removed just as they are around a stored value.
    EXPECT_EQ(Get("Missing", "Hormone", "  dflt  "), "dflt");
}

TEST_F(PrivateProfileTest, MissingFileGivesTheDefault) {
    EXPECT_EQ(Get("Settings", "Hormone", ""), "");
    EXPECT_EQ(Get("Settings", "Hormone", "3"), "3");
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(PrivateProfileTest, LongValuesAreCutToTheBuffer) {
    const std::string value(150, '7');
    WriteFile("[Settings]\nInsConv=" + value + "\n");
    DWORD copied = 0;
    // With a size of 100 there is room for 99 of the 150 characters and the terminating null; the
    // count leaves the null out.
    EXPECT_EQ(Get("Settings", "InsConv", "", 100, &copied), std::string(99, '7'));
    EXPECT_EQ(copied, 99u);
    // A size of 1 has room for the null alone, so the result is an empty string and a count of 0.
    char one[1] = {'X'};
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "InsConv", "", one, 1, file_.c_str()), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(PrivateProfileTest, ListsSectionsAndKeys) {
    WriteFile("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // The explicit length 4 is needed because a plain literal would end at its first null. The
    // count covers each name's own null but not the extra one that closes the list.
    EXPECT_EQ(Get(nullptr, nullptr), std::string("A\0B\0", 4));
    EXPECT_EQ(Get("a", nullptr), std::string("x\0y\0", 4));
    DWORD copied = 0;
    // The full list needs five characters, x, null, y, null and the closing null. In a buffer of 3
    // it is cut to "x" followed by two nulls, so a truncated list still ends properly and the
    // count is 3 - 2 = 1.
    EXPECT_EQ(Get("A", nullptr, "", 3, &copied), std::string("x", 1));
}

TEST_F(PrivateProfileTest, WritesNewFileSectionAndKeysInOrder) {
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Hormone", "0", file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "InsConv", " 6.945", file_.c_str()));
    // The value's leading blank goes into the file as given and is removed only on reading, as the
    // next check shows. A new file gets \n line ends.
    EXPECT_EQ(ReadFile(), "[Settings]\nHormone=0\nInsConv= 6.945\n");
    EXPECT_EQ(Get("Settings", "InsConv"), "6.945");
}

TEST_F(PrivateProfileTest, UpdatesInPlaceAndKeepsEverythingElse) {
    WriteFile("; kept\r\n[Settings]\r\nSICPeptide=True\r\nUnknown=x\r\n\r\n; next\r\n[Other]\r\nKey=1\r\n");
    // The key is found despite its different letter case, and its line takes the caller's
    // spelling: SICPeptide becomes SICpeptide.
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "SICpeptide", "False", file_.c_str()));
    // A new key goes after the section's last entry, Unknown=x, and before the blank line and the
    // comment that precede the next section. It takes the file's \r\n line ends.
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Hormone", "2", file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Third", "K", "v", file_.c_str()));
    EXPECT_EQ(ReadFile(),
              "; kept\r\n[Settings]\r\nSICpeptide=False\r\nUnknown=x\r\nHormone=2\r\n\r\n; next\r\n"
              "[Other]\r\nKey=1\r\n[Third]\r\nK=v\r\n");
}

TEST_F(PrivateProfileTest, SeveralKeysInOneWriteAsSeparateWritesWouldSetThem) {
    WriteFile("[Settings]\r\nSICPeptide=True\r\nUnknown=x\r\n[Other]\r\nKey=1\r\n");
    // The refused key stands between good ones, so the check also shows that entries after it are
    // still written.
    const std::vector<ProfileEntry> entries = {
        {"SICpeptide", "False"}, {"Hormone", "2"}, {"Bad=Key", "x"}, {"InsConv", "6.945"}};
    EXPECT_FALSE(WritePrivateProfileEntries("Settings", entries, file_.c_str())) << "the key with '=' is refused";
    EXPECT_EQ(ReadFile(),
              "[Settings]\r\nSICpeptide=False\r\nUnknown=x\r\nHormone=2\r\nInsConv=6.945\r\n"
              "[Other]\r\nKey=1\r\n");
}

// A write that would give the file the bytes it has leaves the file alone:
// the same file (inode) and the same modification time afterwards.
TEST_F(PrivateProfileTest, WriteThatChangesNothingLeavesTheFileUntouched) {
    WriteFile("[Settings]\nHormone=0\nInsConv=6.945\n");
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Hormone", "0", file_.c_str()));
    // The entries are listed in the opposite order to the file: updating in place keeps the file's
    // order, so the bytes stay the same.
    EXPECT_TRUE(WritePrivateProfileEntries("Settings", {{"InsConv", "6.945"}, {"Hormone", "0"}}, file_.c_str()));
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The counterpart to the checks above: a real change must give a new inode, which shows that
    // comparing inodes does detect a replacement.
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Hormone", "1", file_.c_str()));
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a change replaces the file";
}

TEST_F(PrivateProfileTest, DeletesKeysAndSections) {
    WriteFile("[A]\nx=1\ny=2\n[B]\nz=3\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(ReadFile(), "[A]\ny=2\n");
}

TEST_F(PrivateProfileTest, RefusesTextThatWouldBreakTheFile) {
    WriteFile("[A]\nx=1\n");
    // Written as it stands, this value would end its line and add a section B with a key of its
    // own.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1\n[B]\ny=2", file_.c_str()));
    // An '=' inside a key could not be told from the one that separates key and value; likewise a
    // ']' in a section name, tried next, from the end of the header.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k=v", "1", file_.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("A]", "k", "1", file_.c_str()));
    EXPECT_EQ(ReadFile(), "[A]\nx=1\n");
}

TEST_F(PrivateProfileTest, NameWithoutDirectoryLivesInTheConfigFolder) {
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Hormone", "1", "Name.ini"));
    EXPECT_EQ(ReadFile((folder_ / "config" / "Name.ini").string()), "[Settings]\nHormone=1\n");
    char buffer[10];
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Hormone", "", buffer, 10, "Name.ini"), 1u);
    EXPECT_STREQ(buffer, "1");
}

// A settings path that is a symbolic link: written through when the links and
// the file are the user's own, keeping the file's permissions; anything else
// is refused, with one message, and nothing is made or replaced where the
// link leads. Another user's link or file belongs to "nobody", which needs
// root; without root a file of the system stands for another user's file.
struct SettingsLinkCase {
    const char* name;
    void (*make)(const fs::path& folder);  // makes "link.ini" and what it leads to
    const char* target;                    // where the link leads, from the folder
    // Whether both writes must succeed; it also selects which set of checks the test applies
    // afterwards.
    bool written;
    bool needsRoot = false;
};

// Differs from the 0600 that mkstemp gives and from the 0644 usual under a umask of 022, so a
// replacement that did not copy the permissions would be noticed.
constexpr mode_t SettingsFileMode = 0640;
constexpr char OldSettings[] = "[Settings]\nHormone=1\n";
constexpr char SystemFile[] = "/etc/passwd";

void MakeSettingsFile(const fs::path& file) {
    std::ofstream(file, std::ios::binary) << OldSettings;
    // Permissions at creation are narrowed by the umask; chmod sets them exactly.
    chmod(file.c_str(), SettingsFileMode);
}

void GiveToNobody(const fs::path& name) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // lchown changes a symbolic link itself, where chown would change the file behind it. The row
    // with another user's link depends on that.
    ASSERT_EQ(lchown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << name;
}

const SettingsLinkCase SettingsLinkCases[] = {
    {"OwnLink",
     [](const fs::path& f) {
         MakeSettingsFile(f / "real.ini");
         // The link text is relative and is resolved from the folder holding the link, not from
         // the working directory.
         fs::create_symlink("real.ini", f / "link.ini");
     },
     "real.ini", true},
    {"Dangling", [](const fs::path& f) { fs::create_symlink("missing.ini", f / "link.ini"); }, "missing.ini", false},
    {"Loop",
     [](const fs::path& f) {
         // Each link leads to the other, so following them never reaches a file.
         fs::create_symlink("link.ini", f / "other.ini");
         fs::create_symlink("other.ini", f / "link.ini");
     },
     "other.ini", false},
    {"LinkToAnotherUsersFile",
     [](const fs::path& f) {
         // Only root can give a file away. This condition is repeated in the test body, which must
         // look at the same target; change both together.
         if (geteuid() != 0) {
             fs::create_symlink(SystemFile, f / "link.ini");
             return;
         }
         MakeSettingsFile(f / "real.ini");
         GiveToNobody(f / "real.ini");
         fs::create_symlink("real.ini", f / "link.ini");
     },
     "real.ini", false},
    {"AnotherUsersLink",
     [](const fs::path& f) {
         MakeSettingsFile(f / "real.ini");
         fs::create_symlink("real.ini", f / "link.ini");
         // Only the link changes owner. The file behind it stays the user's own, so a refusal here
         // can come only from the link.
         GiveToNobody(f / "link.ini");
     },
     "real.ini", false, true},
};

class SettingsLink : public PrivateProfileTest, public ::testing::WithParamInterface<SettingsLinkCase> {};

TEST_P(SettingsLink, IsWrittenThroughOnlyWhenItAndItsFileAreTheUsersOwn) {
    const SettingsLinkCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    c.make(folder_);
    const std::string link = (folder_ / "link.ini").string();
    // Matches the row by its name, so renaming that row means changing this text as well.
    const bool otherUsersFile = std::string(c.name) == "LinkToAnotherUsersFile" && geteuid() != 0;
    const std::string target = otherUsersFile ? SystemFile : (folder_ / c.target).string();
    struct stat before {};
    // lstat does not follow links, so in the Loop row other.ini counts as existing although it
    // cannot be opened; its text is then empty both before and after.
    const bool existed = lstat(target.c_str(), &before) == 0;
    const std::string textBefore = existed ? ReadFile(target) : "";

    testing::internal::CaptureStderr();
    // The second write runs only if the first succeeded. A refused row therefore makes one
    // attempt, and the single message expected below comes from it.
    const bool written = WritePrivateProfileStringA("Settings", "Hormone", "2", link.c_str()) &&
                         WritePrivateProfileEntries("Settings", {{"InsConv", "6"}}, link.c_str());
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(written, c.written) << messages;
    EXPECT_TRUE(fs::is_symlink(link)) << "a link stays a link";
    struct stat after {};
    const bool exists = lstat(target.c_str(), &after) == 0;
    EXPECT_EQ(exists, existed) << "nothing is made where the link leads";
    if (c.written) {
        EXPECT_EQ(ReadFile(target), "[Settings]\nHormone=2\nInsConv=6\n");
        // The mask drops the file-type bits of st_mode and leaves the permissions to compare.
        EXPECT_EQ(after.st_mode & 07777, SettingsFileMode);
        EXPECT_EQ(messages, "");
        return;
    }
    // In the Dangling row there is nothing to compare; the existence check above has already shown
    // that no file was made.
    if (existed) {
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file is not replaced";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(ReadFile(target), textBefore);
    }
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    // The message must name the link the caller passed, not its target; the blank after the path
    // makes sure the whole path was matched.
    EXPECT_NE(messages.find("initialization file " + link + " "), std::string::npos) << messages;
}

TEST_F(PrivateProfileTest, ARewrittenFileKeepsItsPermissions) {
    MakeSettingsFile(file_);
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Hormone", "2", file_.c_str()));
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    // A changed file is a new file under the old name, so its permissions have to be carried over
    // on purpose.
    EXPECT_EQ(after.st_mode & 07777, SettingsFileMode);
}

// The row's name becomes the last part of the test's name, such as OwnLink. gtest needs these
// names to be unique and made of ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Links, SettingsLink, ::testing::ValuesIn(SettingsLinkCases), vemra::test::CaseName());

TEST_F(PrivateProfileTest, AByteOrderMarkHidesNothingAndStays) {
    // The '[' ends the last hex escape; a character that is a hex digit in its place would be
    // taken into the escape.
    WriteFile("\xEF\xBB\xBF[Settings]\r\nHormone=2\r\n");
    EXPECT_EQ(Get("Settings", "Hormone", "0"), "2");
    // If the mark were taken as part of the first line, the header would not be recognised and a
    // second [Settings] would be added at the end.
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "InsConv", "6.945", file_.c_str()));
    EXPECT_EQ(ReadFile(), "\xEF\xBB\xBF[Settings]\r\nHormone=2\r\nInsConv=6.945\r\n");
}

// "P<process>K<key>": a key that names its writer, written with itself as its value.
// Appended rather than "P" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about
// the insert at the front that operator+ makes.
std::string WriterKey(int process, int key) {
    // The K keeps the two numbers apart: process 1 with key 12 gives P1K12, process 11 with key 2
    // gives P11K2.
    return std::string("P").append(std::to_string(process)).append("K").append(std::to_string(key));
}

// Processes that write different keys at once each see the others' keys.
TEST_F(PrivateProfileTest, ConcurrentWritersInSeveralProcessesLoseNoKey) {
    constexpr int processes = 4;
    constexpr int keysEach = 40;
    // A child's memory is a copy, so its failure count reaches the parent only as an exit status.
    // Children leave through _exit, which skips the fixture's TearDown, so none of them deletes
    // the folder the others are using.
    EXPECT_TRUE(vemra::test::RunInChildProcesses(processes, [&](int p) {
        int failures = 0;
        for (int k = 0; k < keysEach; ++k) {
            const std::string key = WriterKey(p, k);
            failures += !WritePrivateProfileStringA("Settings", key.c_str(), key.c_str(), file_.c_str());
        }
        return failures == 0;
    }));
    int lost = 0;
    for (int p = 0; p < processes; ++p)
        for (int k = 0; k < keysEach; ++k) {
            const std::string key = WriterKey(p, k);
            // Keys begin with P, so the default "lost" can never equal one, and each missing or
            // altered key of the 160 counts once.
            lost += Get("Settings", key.c_str(), "lost") != key;
        }
    EXPECT_EQ(lost, 0) << "of " << processes * keysEach << " keys";
}

// What may stand where a settings file is expected. None of it is read: reads
// give their defaults at once (a FIFO never blocks, /dev/zero never fills the
// memory), writes fail and leave it as it is, and one message names it.
struct NotASettingsFileCase {
    const char* name;
    void (*make)(const std::string& path);
};

// 1048576 bytes, the largest size still read. One table row goes over it and a later test meets it
// exactly.
constexpr std::size_t LargestSettingsFile = 1 << 20;

const NotASettingsFileCase NotASettingsFileCases[] = {
    {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"LinkToDevZero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"Folder", [](const std::string& p) { fs::create_directory(p); }},
    {"LargerThanOneMegabyte",
     [](const std::string& p) {
         // The file is 21 + 1048576 bytes and begins with a valid Hormone=2, so reading just its
         // first part would return 2 instead of the expected default 0.
         std::ofstream(p, std::ios::binary) << "[Settings]\nHormone=2\n" << std::string(LargestSettingsFile, ';');
     }},
};

class NotASettingsFile : public PrivateProfileTest, public ::testing::WithParamInterface<NotASettingsFileCase> {};

TEST_P(NotASettingsFile, IsIgnoredWithOneMessageNamingIt) {
    GetParam().make(file_);
    // symlink_status looks at the link itself, so the check after the calls would notice a link
    // replaced by a file.
    const auto before = fs::symlink_status(file_);
    // file_size throws for a FIFO or a folder, so it is asked only of a regular file.
    const auto sizeBefore = fs::is_regular_file(before) ? fs::file_size(file_) : 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Get("Settings", "Hormone", "0"), "0");
    EXPECT_EQ(Get("Settings", "InsConv", "6.945"), "6.945");
    EXPECT_EQ(Get(nullptr, nullptr), "");
    EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Hormone", "1", file_.c_str()));
    EXPECT_FALSE(WritePrivateProfileEntries("Settings", {{"Hormone", "1"}}, file_.c_str()));
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(fs::symlink_status(file_).type(), before.type());
    if (fs::is_regular_file(before)) {
        EXPECT_EQ(fs::file_size(file_), sizeBefore);
    }
    // Three reads and two writes together may produce just one line. The path lies in a folder new
    // to this test, so no earlier test can have used up its message.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find(file_), std::string::npos) << messages;
    // Asked beforehand, the profile says the same: why, naming the file.
    EXPECT_EQ(PrivateProfileProblem(file_.c_str()).rfind(file_ + " is", 0), 0u) << PrivateProfileProblem(file_.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, NotASettingsFile, ::testing::ValuesIn(NotASettingsFileCases), vemra::test::CaseName());

TEST_F(PrivateProfileTest, ASettingsFileOfOneMegabyteIsStillRead) {
    EXPECT_EQ(PrivateProfileProblem(file_.c_str()), "");  // a missing file is no problem either
    const std::string head = "[Settings]\nHormone=2\n;";
    // The head is 22 bytes and the filler 1048576 - 22, which gives exactly the limit. The ';'
    // ending the head makes the filler one long comment line.
    WriteFile(head + std::string(LargestSettingsFile - head.size(), ';'));
    EXPECT_EQ(Get("Settings", "Hormone", "0"), "2");
    EXPECT_EQ(PrivateProfileProblem(file_.c_str()), "");
}

TEST_F(PrivateProfileTest, WriteCutShortByAFullDiskLeavesTheOldFile) {
    // A file-size limit makes the write fail part-way, as a full disk does.
    WriteFile("[Settings]\nHormone=1\n");
    // By default this signal ends the process. Ignored, it lets the write fail with an error
    // instead, so it must be set before the limit is lowered and restored after the limit is
    // raised.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The old file's 21 bytes fit within 64, but the new text of more than 500 does not. Only the
    // soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string big(500, '7');
    const BOOL written = WritePrivateProfileStringA("Settings", "InsConv", big.c_str(), file_.c_str());
    // Restored before the checks, so that their own output is not cut short when it goes to a
    // file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(), "[Settings]\nHormone=1\n");
    // The settings file must be the only entry, so a partly written replacement or a lock file
    // left in the folder would fail here.
    for (const auto& entry : fs::directory_iterator(folder_)) EXPECT_EQ(entry.path(), file_) << "left behind";
}

}  // namespace
