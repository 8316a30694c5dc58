// Whole-file reading, bounded reading of files that must be small regular
// files, link chains, replacing files through links and folders made on
// demand, in a temporary folder.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Folders.h"
#include "platform/files/WholeFile.h"

namespace vemra::files {
namespace {

namespace fs = std::filesystem;

// Goes to the table-driven folder cases, which check the result and that a folder stands there;
// the mode bits themselves are checked by the umask test.
constexpr mode_t FolderMode = 0700;

// GoogleTest builds a new fixture object for each test, so every case starts in an empty folder of
// its own and can reuse plain names such as "file" or "settings".
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X's in place, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vemra-files-test-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    // remove_all deletes symbolic links without following them, so links made by the cases to
    // /dev/zero or /etc/passwd leave those targets alone.
    void TearDown() override { fs::remove_all(root_); }

    // Keeps a trailing slash in `name`, which the TrailingSlash folder case relies on. An absolute
    // `name` would replace the root instead of extending it.
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the test goes on to read it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    fs::path root_;
};

struct ReadCase {
    const char* name;
    // A std::string and not a C string, so that zero bytes inside the content count.
    std::string bytes;
};

class ReadWhole : public FilesTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadWhole, GivesEveryByteAndReplacesWhatTheStringHeld) {
    Write("file", GetParam().bytes);
    // Starts non-empty so that a read which appended, or left the string untouched for an empty
    // file, would fail the comparison.
    std::string text = "left over";
    EXPECT_EQ(ReadWholeFile(Path("file"), text), 0);
    EXPECT_EQ(text, GetParam().bytes);
}

// ZeroBytes passes the length 4 explicitly, as the constructor without it would stop after "a".
// LongerThanOneRead is 200003 bytes whose last three differ from the rest, so a lost or misplaced
// tail shows.
INSTANTIATE_TEST_SUITE_P(Files, ReadWhole,
                         testing::Values(ReadCase{"Empty", ""}, ReadCase{"Text", "[Settings]\r\nHormone=1\r\n"},
                                         ReadCase{"ZeroBytes", std::string("a\0b\0", 4)},
                                         ReadCase{"LongerThanOneRead", std::string(200000, 'x') + "end"}),
                         vemra::test::CaseName());

TEST_F(FilesTest, ReadingWhatIsNoReadableFileGivesItsError) {
    std::string text;
    EXPECT_EQ(ReadWholeFile(Path("missing"), text), ENOENT);
    // On Linux a folder can be opened read-only and the read then gives EISDIR, so this error
    // normally arises after the open, unlike ENOENT above.
    EXPECT_EQ(ReadWholeFile(root_.string(), text), EISDIR);
}

struct FolderCase {
    const char* name;
    const char* existing;  // made before: "dir/" a folder, else a file; empty: nothing
    const char* wanted;
    int error;
};

class MakeFolder : public FilesTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(MakeFolder, MakesParentsAndAcceptsOnlyFolders) {
    const FolderCase& c = GetParam();
    const std::string existing = c.existing;
    // The emptiness test must come first, because back() on an empty string is undefined.
    if (!existing.empty() && existing.back() == '/')
        fs::create_directories(Path(existing));
    else if (!existing.empty())
        Write(existing, "not a folder");

    EXPECT_EQ(MakeFolders(Path(c.wanted), FolderMode), c.error);
    // When a parent is a plain file, is_directory answers false and does not throw, so the same
    // check serves the failing cases.
    EXPECT_EQ(fs::is_directory(Path(c.wanted)), c.error == 0);
}

// The two ENOTDIR cases arise differently: for "a" stat succeeds and the S_ISDIR test fails, while
// for "a/b" below the file "a" stat itself gives ENOTDIR. Either way MakeFolders returns before
// any mkdir. "a/b/c" recurses up to the existing root and makes the folders on the way back down.
INSTANTIATE_TEST_SUITE_P(Files, MakeFolder,
                         testing::Values(FolderCase{"New", "", "new", 0}, FolderCase{"WithParents", "", "a/b/c", 0},
                                         FolderCase{"ExistsAlready", "a/b/", "a/b", 0},
                                         FolderCase{"UnderAnExistingOne", "a/", "a/b/c", 0},
                                         FolderCase{"TrailingSlash", "", "a/b/", 0},
                                         FolderCase{"FileInTheWay", "a", "a", ENOTDIR},
                                         FolderCase{"FileAsAParent", "a", "a/b", ENOTDIR}),
                         vemra::test::CaseName());

// A machine-wide folder is made for every user to read, also under a
// umask that would cut the mode down.
TEST_F(FilesTest, NewFoldersGetTheModeWhateverTheUmask) {
    // Under umask 077 mkdir alone would leave 0755 & ~077 = 0700; the chmod in MakeFolders brings
    // back the group and other bits.
    constexpr mode_t SharedFolderMode = 0755;
    const mode_t previous = umask(077);
    const int error = MakeFolders(Path("a/b"), SharedFolderMode);
    // The umask belongs to the whole process, so it is put back before the ASSERT, which would
    // leave the test early and pass 077 on to later tests.
    umask(previous);
    ASSERT_EQ(error, 0);
    // The parent is checked as well as the leaf, since each is made by its own recursive call with
    // its own chmod.
    for (const char* folder : {"a", "a/b"}) {
        struct stat st {};
        ASSERT_EQ(stat(Path(folder).c_str(), &st), 0);
        // Masks off the file-type bits of st_mode and keeps the permission, set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, SharedFolderMode) << folder;
    }
}

// What stands where a small regular file is expected, and what a bounded
// read makes of it: nothing blocks and nothing is read past the bound.
struct BoundedCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*make)(const std::string& path);
    FileProblem problem;
    // Size of the text after the read; 0 for a refused file means that the caller's string must
    // come back empty.
    std::size_t bytesRead;
};

// Small enough to make files exactly at and just over the limit cheaply; its value also appears in
// the expected message "is larger than 1000 bytes".
constexpr std::size_t Bound = 1000;

void MakeText(const std::string& path, std::size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The bound is inclusive: 1000 bytes are read, 1001 are TooLarge. The FIFO has no writer, so an
// ordinary blocking open for reading would hang the test, and /dev/zero never reaches an end.
// Links are followed, and what they lead to decides the result.
const BoundedCase BoundedCases[] = {
    {"SmallFile", [](const std::string& p) { MakeText(p, 10); }, FileProblem::None, 10},
    {"EmptyFile", [](const std::string& p) { MakeText(p, 0); }, FileProblem::None, 0},
    {"AtTheBound", [](const std::string& p) { MakeText(p, Bound); }, FileProblem::None, Bound},
    {"OneByteOver", [](const std::string& p) { MakeText(p, Bound + 1); }, FileProblem::TooLarge, 0},
    {"Missing", [](const std::string&) {}, FileProblem::Missing, 0},
    {"Folder", [](const std::string& p) { fs::create_directory(p); }, FileProblem::NotRegularFile, 0},
    {"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, FileProblem::NotRegularFile, 0},
    {"LinkToDevZero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, FileProblem::NotRegularFile, 0},
    {"LinkToSmallFile",
     [](const std::string& p) {
         MakeText(p + ".target", 5);
         fs::create_symlink(p + ".target", p);
     },
     FileProblem::None, 5},
};

class BoundedReadTest : public FilesTest, public testing::WithParamInterface<BoundedCase> {};

TEST_P(BoundedReadTest, ReadsOnlyRegularFilesWithinTheBound) {
    const std::string path = Path("file");
    GetParam().make(path);
    // Nine bytes that must be gone afterwards even when the file is refused, as those cases expect
    // a size of 0.
    std::string text = "left over";
    const BoundedRead read = ReadRegularFile(path, Bound, text);
    EXPECT_EQ(read.problem, GetParam().problem) << read.Describe(Bound);
    EXPECT_EQ(text.size(), GetParam().bytesRead);
}

INSTANTIATE_TEST_SUITE_P(Files, BoundedReadTest, testing::ValuesIn(BoundedCases), vemra::test::CaseName());

TEST_F(FilesTest, BoundedReadProblemsSayWhatIsWrong) {
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((BoundedRead{FileProblem::NotRegularFile, 0}.Describe(Bound)), "is not a regular file");
    EXPECT_EQ((BoundedRead{FileProblem::TooLarge, 0}.Describe(Bound)), "is larger than 1000 bytes");
    EXPECT_EQ((BoundedRead{FileProblem::CannotRead, EACCES}.Describe(Bound)), "cannot be read: Permission denied");
}

TEST_F(FilesTest, LinkChainNamesEveryLinkOnTheWay) {
    Write("file", "x");
    // This target is relative and the next one absolute; the chain must give full paths for both,
    // the relative one taken from the link's own folder.
    fs::create_symlink("file", Path("second"));
    fs::create_symlink(Path("second"), Path("first"));
    const std::vector<std::string> wanted = {Path("first"), Path("second"), Path("file")};
    EXPECT_EQ(LinkChain(Path("first")), wanted);
    EXPECT_EQ(FinalLinkTarget(Path("first")), Path("file"));
    // A path that is no link gives a chain of one, itself.
    EXPECT_EQ(LinkChain(Path("file")), std::vector<std::string>{Path("file")});
}

// What replacing "settings" does when it is a link, or a chain of links, of
// the user's own or of another user. Another user's links and files are made
// by giving them to "nobody", which needs root; without root, a file that
// the system owns stands for another user's file and the cases that need a
// link of another user are left out.
struct ReplaceCase {
    const char* name;
    void (*make)(const fs::path& folder);
    ReplaceProblem problem;
    const char* replaced;  // the file replaced or at fault, from the folder; "" for none
    // Defaults to false so that rows which any user can run may leave it out.
    bool needsRoot = false;
};

constexpr char OldText[] = "old\n";
// Differs from GivenMode, so the test can tell whether the new file got the mode passed in or kept
// the old one.
constexpr mode_t OldFileMode = 0640;
constexpr mode_t GivenMode = 0600;
// A file another user owns, for a test not run by root.
constexpr char SystemFile[] = "/etc/passwd";

void MakeOldFile(const fs::path& file) {
    std::ofstream(file, std::ios::binary) << OldText;
    // Set explicitly because the mode of a file made by a stream depends on the umask.
    chmod(file.c_str(), OldFileMode);
}

// Gives a file, or a link itself, to "nobody".
void GiveAway(const fs::path& name) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // lchown changes a link itself; chown would follow it and give away the target, turning the
    // foreign-link cases into foreign-file ones.
    ASSERT_EQ(lchown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << name;
}

void Link(const fs::path& folder, const char* name, const char* target) {
    // The target is stored as written and need not exist, so relative targets resolve from
    // `folder` and dangling links and loops can be made in either order.
    fs::create_symlink(target, folder / name);
}

const ReplaceCase ReplaceCases[] = {
    {"NoLink", [](const fs::path& f) { MakeOldFile(f / "settings"); }, ReplaceProblem::None, "settings"},
    {"NothingThereYet", [](const fs::path&) {}, ReplaceProblem::None, "settings"},
    {"OwnLink",
     [](const fs::path& f) {
         MakeOldFile(f / "real");
         Link(f, "settings", "real");
     },
     ReplaceProblem::None, "real"},
    {"OwnChainIntoAFolder",
     [](const fs::path& f) {
         fs::create_directory(f / "dotfiles");
         MakeOldFile(f / "dotfiles" / "real");
         Link(f, "middle", "dotfiles/real");
         // An absolute link to a relative one, so both ways of resolving a target are met in one
         // chain.
         Link(f, "settings", (f / "middle").c_str());
     },
     ReplaceProblem::None, "dotfiles/real"},
    {"Dangling", [](const fs::path& f) { Link(f, "settings", "missing"); }, ReplaceProblem::DanglingLink, "missing"},
    {"DanglingAtTheEndOfAChain",
     [](const fs::path& f) {
         Link(f, "middle", "missing");
         Link(f, "settings", "middle");
     },
     ReplaceProblem::DanglingLink, "missing"},
    {"LinkToItself", [](const fs::path& f) { Link(f, "settings", "settings"); }, ReplaceProblem::LinkLoop, "settings"},
    {"Loop",
     [](const fs::path& f) {
         Link(f, "other", "settings");
         Link(f, "settings", "other");
     },
     ReplaceProblem::LinkLoop, "settings"},
    {"ThroughAFile",
     [](const fs::path& f) {
         MakeOldFile(f / "real");
         // "real" is a file, so looking below it fails with ENOTDIR and not ENOENT; that makes it
         // CannotFollow and not a dangling link.
         Link(f, "settings", "real/below");
     },
     ReplaceProblem::CannotFollow, "real/below"},
    {"LinkToAnotherUsersFile",
     [](const fs::path& f) {
         // Root owns the system file, so for root it would count as the user's own; root therefore
         // gives a file away instead.
         if (geteuid() != 0) {
             Link(f, "settings", SystemFile);
             return;
         }
         MakeOldFile(f / "real");
         GiveAway(f / "real");
         Link(f, "settings", "real");
     },
     ReplaceProblem::ForeignFile, "real"},
    {"AnotherUsersLink",
     [](const fs::path& f) {
         MakeOldFile(f / "real");
         Link(f, "settings", "real");
         // Only the link changes owner. The file behind it stays the user's own, so the refusal
         // can come from the link alone.
         GiveAway(f / "settings");
     },
     ReplaceProblem::ForeignLink, "settings", true},
    {"AnotherUsersLinkInTheChain",
     [](const fs::path& f) {
         MakeOldFile(f / "real");
         Link(f, "middle", "real");
         // The first link and the final file are the user's own, which shows that links further
         // along are checked too.
         GiveAway(f / "middle");
         Link(f, "settings", "middle");
     },
     ReplaceProblem::ForeignLink, "middle", true},
};

class ReplaceThroughLinks : public FilesTest, public testing::WithParamInterface<ReplaceCase> {};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Normal(const std::string& path) {
    // Works on the text alone, dropping "." and ".." without resolving links; resolving them would
    // hide which name was reported.
    return fs::path(path).lexically_normal().string();
}

// Asks FindReplacement first, then replaces the file for real, and checks that both agree and that
// a refusal leaves the disk unchanged.
TEST_P(ReplaceThroughLinks, FollowsOnlyTheUsersOwnLinksToTheUsersOwnFiles) {
    const ReplaceCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    c.make(root_);
    const std::string settings = Path("settings");
    // The ForeignFile row names "real", which exists only when root runs the test; other users get
    // the system file instead.
    const std::string expected =
        c.problem == ReplaceProblem::ForeignFile && geteuid() != 0 ? SystemFile : Path(c.replaced);

    const Replacement found = FindReplacement(settings);
    EXPECT_EQ(found.problem, c.problem) << found.Describe();
    EXPECT_EQ(Normal(found.file), Normal(expected));

    struct stat before {};
    // stat follows links, so for a foreign link this records the file behind it. It fails for
    // dangling links and loops, and `before` is then not used.
    const bool existed = stat(expected.c_str(), &before) == 0;
    const int error = ReplaceFileAtomically(settings, "new\n", GivenMode);
    // Errno() is 0 when replacing is allowed, so one comparison covers success and refusal.
    EXPECT_EQ(error, found.Errno());
    struct stat after {};
    const bool exists = stat(expected.c_str(), &after) == 0;
    if (c.problem == ReplaceProblem::None) {
        ASSERT_EQ(error, 0) << std::strerror(error);
        EXPECT_EQ(ReadText(expected), "new\n");
        EXPECT_EQ(after.st_mode & 07777, GivenMode);
        // With no link, found.file equals the path and a plain file is expected; with a link it
        // names the target, and "settings" must still be a link.
        EXPECT_EQ(fs::is_symlink(settings), found.file != settings) << "a link stays a link";
    } else {
        EXPECT_NE(error, 0);
        EXPECT_EQ(exists, existed) << "nothing made where the links lead";
        if (existed) {
            // A rename over the file would put a new inode under its name, so an unchanged inode
            // shows that no replacement took place.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file at the end is not replaced";
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        EXPECT_EQ(entry.path().string().find(".XXXXXX"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceThroughLinks, testing::ValuesIn(ReplaceCases), vemra::test::CaseName());

TEST_F(FilesTest, ReplacementGivesTheModeOfTheFileReplaced) {
    MakeOldFile(Path("real"));
    fs::create_symlink("real", Path("settings"));
    const Replacement found = FindReplacement(Path("settings"));
    EXPECT_TRUE(found.exists);
    // The mode is that of the target, 0640, not of the link; WriteIniAtomically passes it on to
    // keep a file's permissions.
    EXPECT_EQ(found.mode, OldFileMode);
    EXPECT_FALSE(FindReplacement(Path("missing")).exists);
}

TEST_F(FilesTest, ADanglingLinkMayBeReplacedItself) {
    fs::create_symlink("missing", Path("output"));
    // The same layout is refused as DanglingLink under the default argument. Here the link's own
    // name is the file to replace, and it counts as not existing because its target is missing.
    const Replacement found = FindReplacement(Path("output"), DanglingLinks::ReplaceTheLink);
    EXPECT_TRUE(found.Ok()) << found.Describe();
    EXPECT_EQ(found.file, Path("output"));
    EXPECT_FALSE(found.exists);
}

TEST_F(FilesTest, RefusalsSayWhatIsWrong) {
    // Built by hand, so the wording for other users' links and files is tested without root.
    EXPECT_EQ((Replacement{ReplaceProblem::ForeignLink, "/s/link"}.Describe()),
              "leads through the symbolic link /s/link, which belongs to another user");
    EXPECT_EQ((Replacement{ReplaceProblem::ForeignFile, "/s/file"}.Describe()),
              "is a symbolic link to /s/file, a file of another user");
    EXPECT_EQ((Replacement{ReplaceProblem::DanglingLink, "/s/none"}.Describe()),
              "is a symbolic link to /s/none, which does not exist");
    EXPECT_EQ((Replacement{ReplaceProblem::LinkLoop, "/s/loop"}.Describe()),
              "is a symbolic link that leads round in a loop");
}

}  // namespace
}  // namespace vemra::files
