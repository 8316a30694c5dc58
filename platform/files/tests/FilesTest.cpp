// Whole-file reading, bounded reading of files that must be small regular
// files, link chains and folders made on demand, in a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/Folders.h"
#include "platform/files/WholeFile.h"

namespace vemra::files {
namespace {

namespace fs = std::filesystem;

// Only the owner gets access to folders made with this mode, and the FolderCase tests below pass
// it for every folder they ask for.
constexpr mode_t FolderMode = 0700;

// Gives a parameterized case its readable test name. GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique within its suite, so the `name` of a new case
// must keep to that.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vemra-files-test-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    // remove_all deletes a symbolic link itself and never follows it, so the link to /dev/zero
    // made by one case is harmless here.
    void TearDown() override { fs::remove_all(root_); }

    // The name must be relative: the path operator / drops root_ when its right side is absolute,
    // and the test would then work outside its folder.
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the caller goes on to read it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    fs::path root_;
};

struct ReadCase {
    const char* name;
    // A std::string rather than a C string, because the ZeroBytes case holds nulls that must count
    // towards its length.
    std::string bytes;
};

class ReadWhole : public FilesTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadWhole, GivesEveryByteAndReplacesWhatTheStringHeld) {
    Write("file", GetParam().bytes);
    // Starting with text shows that reading replaces it: in the Empty case, a read that only
    // appended would leave "left over" behind.
    std::string text = "left over";
    EXPECT_EQ(ReadWholeFile(Path("file"), text), 0);
    EXPECT_EQ(text, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadWhole,
                         testing::Values(ReadCase{"Empty", ""}, ReadCase{"Text", "[Settings]\r\nHormone=1\r\n"},
                                         ReadCase{"ZeroBytes", std::string("a\0b\0", 4)},
                                         ReadCase{"LongerThanOneRead", std::string(200000, 'x') + "end"}),
                         CaseName<ReadCase>);

TEST_F(FilesTest, ReadingWhatIsNoReadableFileGivesItsError) {
    std::string text;
    EXPECT_EQ(ReadWholeFile(Path("missing"), text), ENOENT);
    // Linux lets a folder be opened for reading and fails only the read itself, so this covers an
    // error that comes after a successful open.
    EXPECT_EQ(ReadWholeFile(root_.string(), text), EISDIR);
}

struct FolderCase {
    const char* name;
    const char* existing;  // made before: "dir/" a folder, else a file; empty: nothing
    const char* wanted;
    // Zero also means that `wanted` must be a folder afterwards; any other value means that it
    // must not be one.
    int error;
};

class MakeFolder : public FilesTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(MakeFolder, MakesParentsAndAcceptsOnlyFolders) {
    const FolderCase& c = GetParam();
    const std::string existing = c.existing;
    // The emptiness check comes first because back() on an empty string is undefined.
    if (!existing.empty() && existing.back() == '/')
        fs::create_directories(Path(existing));
    else if (!existing.empty())
        Write(existing, "not a folder");

    EXPECT_EQ(MakeFolders(Path(c.wanted), FolderMode), c.error);
    // For "a/b" below the file "a", is_directory answers false instead of throwing, since the
    // standard library counts ENOTDIR as not found.
    EXPECT_EQ(fs::is_directory(Path(c.wanted)), c.error == 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MakeFolder,
                         testing::Values(FolderCase{"New", "", "new", 0}, FolderCase{"WithParents", "", "a/b/c", 0},
                                         FolderCase{"ExistsAlready", "a/b/", "a/b", 0},
                                         FolderCase{"UnderAnExistingOne", "a/", "a/b/c", 0},
                                         FolderCase{"TrailingSlash", "", "a/b/", 0},
                                         FolderCase{"FileInTheWay", "a", "a", ENOTDIR},
                                         FolderCase{"FileAsAParent", "a", "a/b", ENOTDIR}),
                         CaseName<FolderCase>);

// A machine-wide folder is made for every user to read, also under a
// umask that would cut the mode down.
TEST_F(FilesTest, NewFoldersGetTheModeWhateverTheUmask) {
    constexpr mode_t SharedFolderMode = 0755;
    // A umask of 077 turns a requested 0755 into 0700, so a plain mkdir would fail this test.
    const mode_t previous = umask(077);
    const int error = MakeFolders(Path("a/b"), SharedFolderMode);
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    umask(previous);
    ASSERT_EQ(error, 0);
    // The parent made on the way must get the full mode too, not just the last folder.
    for (const char* folder : {"a", "a/b"}) {
        struct stat st {};
        ASSERT_EQ(stat(Path(folder).c_str(), &st), 0);
        // The mask drops the file-type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, SharedFolderMode) << folder;
    }
}

// What stands where a small regular file is expected, and what a bounded
// read makes of it: nothing blocks and nothing is read past the bound.
struct BoundedCase {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*make)(const std::string& path);
    FileProblem problem;
    // The length of the text afterwards, which is 0 for every problem in the table.
    std::size_t bytesRead;
};

constexpr std::size_t Bound = 1000;

void MakeText(const std::string& path, std::size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The limit is inclusive: 1000 bytes are read whole, while 1001 give TooLarge and no bytes rather
// than the first 1000. The FIFO has no writer, so an ordinary blocking open for reading would hang
// the test.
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
    // Text left in place after a failed read would show up as 9 bytes where 0 are expected.
    std::string text = "left over";
    const BoundedRead read = ReadRegularFile(path, Bound, text);
    EXPECT_EQ(read.problem, GetParam().problem) << read.Describe(Bound);
    EXPECT_EQ(text.size(), GetParam().bytesRead);
}

INSTANTIATE_TEST_SUITE_P(Files, BoundedReadTest, testing::ValuesIn(BoundedCases), CaseName<BoundedCase>);

TEST_F(FilesTest, BoundedReadProblemsSayWhatIsWrong) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((BoundedRead{FileProblem::NotRegularFile, 0}.Describe(Bound)), "is not a regular file");
    EXPECT_EQ((BoundedRead{FileProblem::TooLarge, 0}.Describe(Bound)), "is larger than 1000 bytes");
    EXPECT_EQ((BoundedRead{FileProblem::CannotRead, EACCES}.Describe(Bound)), "cannot be read: Permission denied");
}

TEST_F(FilesTest, LinkChainNamesEveryLinkOnTheWay) {
    Write("file", "x");
    // A relative target counts from the folder that holds the link, not from the working
    // directory, while the next link has an absolute target; the chain must resolve both kinds.
    fs::create_symlink("file", Path("second"));
    fs::create_symlink(Path("second"), Path("first"));
    const std::vector<std::string> wanted = {Path("first"), Path("second"), Path("file")};
    EXPECT_EQ(LinkChain(Path("first")), wanted);
    EXPECT_EQ(FinalLinkTarget(Path("first")), Path("file"));
    // A path that is no link gives a chain of just itself.
    EXPECT_EQ(LinkChain(Path("file")), std::vector<std::string>{Path("file")});
}

}  // namespace
}  // namespace vemra::files
