// Whole-file reading and folders made on demand, in a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/Folders.h"
#include "platform/files/WholeFile.h"

namespace vemra::files {
namespace {

namespace fs = std::filesystem;

constexpr mode_t FolderMode = 0700;

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vemra-files-test-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    fs::path root_;
};

struct ReadCase {
    const char* name;
    std::string bytes;
};

class ReadWhole : public FilesTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadWhole, GivesEveryByteAndReplacesWhatTheStringHeld) {
    Write("file", GetParam().bytes);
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
    if (!existing.empty() && existing.back() == '/')
        fs::create_directories(Path(existing));
    else if (!existing.empty())
        Write(existing, "not a folder");

    EXPECT_EQ(MakeFolders(Path(c.wanted), FolderMode), c.error);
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

TEST_F(FilesTest, NewFoldersGetTheMode) {
    ASSERT_EQ(MakeFolders(Path("a/b"), FolderMode), 0);
    for (const char* folder : {"a", "a/b"}) {
        struct stat st {};
        ASSERT_EQ(stat(Path(folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, FolderMode) << folder;  // umasks leave the owner's bits
    }
}

}  // namespace
}  // namespace vemra::files
