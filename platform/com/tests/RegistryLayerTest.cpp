// HKEY_CLASSES_ROOT as the user's registry file over the machine-wide one,
// the refusal of registry files that others could have written, and a
// machine-wide file that cannot be used.
#include <sys/stat.h>
#include <unistd.h>

#include <vemra_registry.h>

#include "CaseName.h"
#include "ComTestSupport.h"

namespace vemra::test {
namespace {

namespace fs = std::filesystem;

// Put in front of the sections by each test that writes a well-formed file; the "Damaged" case
// leaves it out.
constexpr char Header[] = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr char ClassKey[] = "CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}";
constexpr char ServerKey[] = "CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\\InprocServer32";

// One section of the export format. The values come as complete lines with their own line ends,
// and a blank line closes the section, so results can be joined with +.
std::string Key(const std::string& path, const std::string& values = "") {
    return "[HKEY_CLASSES_ROOT\\" + path + "]\r\n" + values + "\r\n";
}

// A class registered with its library path, as registration writes it.
std::string RegisteredClass(const std::string& library) {
    return Key("CLSID") + Key(ClassKey, "@=\"VEMRA Class\"\r\n") +
           Key(ServerKey, "@=\"" + library + "\"\r\n\"ThreadingModel\"=\"Apartment\"\r\n");
}

// The mode is set by chmod because the umask would cut it at creation: under 022 a file meant to
// be 0666 would come out as 0644, and the world-writable cases would test nothing. The stream is a
// temporary, closed before the chmod, so even mode 0000 can be written.
void WriteFile(const fs::path& file, const std::string& text, mode_t mode = 0644) {
    std::ofstream(file, std::ios::binary) << text;
    chmod(file.c_str(), mode);
}

// Reads a key's default value through the public API, as a client would; the null value name
// selects the default.
LONG QueryString(const std::string& path, std::string& value) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(path).c_str(), 0, KEY_READ, &key);
    if (error != ERROR_SUCCESS) return error;
    OLECHAR buffer[512];
    // In bytes, as the API counts: 512 units of two bytes make 1024.
    DWORD size = sizeof buffer;
    error = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (error == ERROR_SUCCESS) value = Narrow(buffer);
    return error;
}

// The user's file and a machine-wide file, both in one temporary folder.
class LayeredRegistryTest : public ::testing::Test {
protected:
    fs::path UserFile() const { return registry_.File(); }
    fs::path MachineFile() const { return registry_.MachineFile(); }
    // Folds success and failure into one string, so a single comparison checks either. A missing
    // key reads as "error 2", the number of ERROR_FILE_NOT_FOUND.
    std::string Served() {
        std::string value;
        const LONG error = QueryString(ServerKey, value);
        return error == ERROR_SUCCESS ? value : "error " + std::to_string(error);
    }

    TemporaryRegistry registry_;
};

// One combination of the two files; served is compared with the result of Served(), so it holds a
// library path or an "error N" text.
struct LayerCase {
    const char* name;
    const char* machine;  // nullptr: no machine-wide file
    const char* user;     // nullptr: no user file
    const char* served;
};

class LayerTest : public LayeredRegistryTest, public ::testing::WithParamInterface<LayerCase> {};

// LayerCases keeps pointers into these strings, so they must stay defined above it in this file
// and must not change afterwards.
const std::string MachineClass = RegisteredClass("/usr/lib/vemra/libVEMRACore.so");
const std::string UserClass = RegisteredClass("/home/user/libVEMRACore.so");
// What a user's own unregistration leaves: the class key, empty.
const std::string UserUnregistered = Key("CLSID") + Key(ClassKey);

// In "UserUnregisteredMachineServes" the user's file still has the class key but no InprocServer32
// below it. The machine's subkey shows through, so the layers combine key by key and a user's bare
// class key does not hide the whole class.
const LayerCase LayerCases[] = {
    {"MachineOnly", MachineClass.c_str(), nullptr, "/usr/lib/vemra/libVEMRACore.so"},
    {"UserOnly", nullptr, UserClass.c_str(), "/home/user/libVEMRACore.so"},
    {"UserOverridesMachine", MachineClass.c_str(), UserClass.c_str(), "/home/user/libVEMRACore.so"},
    {"UserUnregisteredMachineServes", MachineClass.c_str(), UserUnregistered.c_str(), "/usr/lib/vemra/libVEMRACore.so"},
    {"NeitherRegisters", nullptr, nullptr, "error 2"},
};

// A null text writes no file at all, which tests an absent layer rather than an empty one.
TEST_P(LayerTest, ServesTheUsersClassOverTheMachines) {
    if (GetParam().machine) WriteFile(MachineFile(), Header + std::string(GetParam().machine));
    if (GetParam().user) WriteFile(UserFile(), Header + std::string(GetParam().user), 0600);
    EXPECT_EQ(Served(), GetParam().served);
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerTest, ::testing::ValuesIn(LayerCases), vemra::test::CaseName());

TEST_F(LayeredRegistryTest, ChangesGoToTheUsersFileOnly) {
    WriteFile(MachineFile(), Header + MachineClass);
    const std::string machineBefore = ReadText(MachineFile());
    HKEY key = nullptr;
    // The key already exists in the machine's file, so this checks that writing to a key found
    // there still lands in the user's file.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(ServerKey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const OleString path = Wide("/home/user/libVEMRACore.so");
    // The size is in bytes and includes the terminator: 26 characters plus one, at two bytes each,
    // make 54.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>((path.size() + 1) * sizeof(OLECHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // Compares the whole text, so even a rewrite that kept the entries but changed their layout
    // would fail.
    EXPECT_EQ(ReadText(MachineFile()), machineBefore);
    EXPECT_EQ(Served(), "/home/user/libVEMRACore.so");
    // The user's file holds the user's change, not a copy of the machine's entries.
    EXPECT_EQ(ReadText(UserFile()).find("/usr/lib/vemra"), std::string::npos);
}

// Registering for the machine makes its folder and file readable by every
// user, also under a umask that keeps everything private.
TEST_F(LayeredRegistryTest, MachineModeWritesTheMachineFileReadableByEveryone) {
    // The test creates neither folder, so the registry has to make both on the way to the file.
    const fs::path machineFolder = registry_.Folder() / "lib" / "vemra";
    const fs::path machineFile = machineFolder / "registry.reg";
    // Both variables name the same file, so a change to the user's registry is a change to the
    // machine's.
    setenv("VEMRA_MACHINE_REGISTRY", machineFile.c_str(), 1);
    setenv("VEMRA_REGISTRY", machineFile.c_str(), 1);
    // Under 077 plain creation would give folders 0700 and files 0600, so the modes expected below
    // can only come from setting them explicitly.
    const mode_t previousUmask = umask(077);
    HKEY key = nullptr;
    const LONG created = RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide("VEMRACore.VEMRA").c_str(), 0, nullptr, 0, KEY_WRITE,
                                         nullptr, &key, nullptr);
    // The umask belongs to the whole process. It is restored before the first assertion, since a
    // failing ASSERT leaves the function and would pass 077 on to later tests.
    umask(previousUmask);
    ASSERT_EQ(created, ERROR_SUCCESS);
    RegCloseKey(key);
    // The outer folder counts as well: without search permission on every folder of the path,
    // other users could not reach the file.
    for (const auto& [path, mode] : {std::pair{machineFolder.parent_path(), 0755u}, std::pair{machineFolder, 0755u},
                                     std::pair{machineFile, 0644u}}) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask drops the file-type bits but keeps setuid, setgid and sticky, so an unexpected
        // one of those fails too.
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
    EXPECT_FALSE(fs::exists(UserFile()));
}

// Who may write a registry file or its folder, and whether it is used.
struct TrustCase {
    const char* name;
    bool machine;  // the machine-wide file, else the user's
    mode_t fileMode;
    mode_t folderMode;
    bool ownedByAnother;  // the file belongs to another user (needs root to set up)
    bool trusted;
};

class TrustTest : public LayeredRegistryTest, public ::testing::WithParamInterface<TrustCase> {};

// Each refused row has one fault, so a failure points at one check: 0664 adds the group's write
// bit, 0646 that of others, and the folder rows keep a harmless file mode. The sticky folder 01777
// is refused as well, because the sticky bit limits renaming and deleting but still lets others
// create files there.
const TrustCase TrustCases[] = {
    {"UserFilePrivate", false, 0600, 0700, false, true},
    {"UserFileReadableByAll", false, 0644, 0755, false, true},
    {"UserFileGroupWritable", false, 0664, 0700, false, false},
    {"UserFileWorldWritable", false, 0646, 0700, false, false},
    {"UserFolderGroupWritable", false, 0600, 0770, false, false},
    {"UserFolderWorldWritableSticky", false, 0600, 01777, false, false},
    {"UserFileOfAnotherUser", false, 0600, 0755, true, false},
    {"MachineFileReadableByAll", true, 0644, 0755, false, true},
    {"MachineFileWorldWritable", true, 0666, 0755, false, false},
    {"MachineFolderWorldWritable", true, 0644, 0777, false, false},
    {"MachineFileOfAnotherUser", true, 0644, 0755, true, false},
};

TEST_P(TrustTest, RefusesFilesOthersCanWrite) {
    const TrustCase& c = GetParam();
    // Skips before anything is created or any variable changed.
    if (c.ownedByAnother && geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // A folder of its own, so that its mode can vary without touching that of the temporary folder
    // around it.
    const fs::path folder = registry_.Folder() / "layer";
    fs::create_directory(folder);
    const fs::path file = folder / "registry.reg";
    // Only the layer under test is pointed at the new file.
    setenv(c.machine ? "VEMRA_MACHINE_REGISTRY" : "VEMRA_REGISTRY", file.c_str(), 1);
    WriteFile(file, Header + MachineClass, c.fileMode);
    if (c.ownedByAnother) {
        // The case runs only as root, whose id is 0, so id 4242 makes the file someone else's.
        ASSERT_EQ(chown(file.c_str(), 4242, 4242), 0);
    }
    // Set explicitly because create_directory is subject to the umask, which would turn 0777 into
    // 0755 under 022.
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

    // The capture spans just the read, so the message holds what that read reported; an accepted
    // file must leave it empty.
    testing::internal::CaptureStderr();
    const std::string served = Served();
    const std::string message = testing::internal::GetCapturedStderr();
    chmod(folder.c_str(), 0700);
    if (c.trusted) {
        EXPECT_EQ(served, "/usr/lib/vemra/libVEMRACore.so");
        EXPECT_EQ(message, "");
    } else {
        // A refused machine-wide file is skipped: with no file of the user's,
        // nothing serves the class.
        const LONG error = c.machine ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        EXPECT_EQ(served, "error " + std::to_string(error));
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, TrustTest, ::testing::ValuesIn(TrustCases), vemra::test::CaseName());

// A symbolic link as the registry file: the folder of the link and that of
// the file it names must both be safe.
struct LinkCase {
    const char* name;
    mode_t linkFolderMode;
    mode_t targetFolderMode;
    bool trusted;
};

class LinkTrustTest : public LayeredRegistryTest, public ::testing::WithParamInterface<LinkCase> {};

// The file itself is 0600 in every row, so the verdict depends on the folders alone, and one bad
// folder at either end is enough for a refusal.
const LinkCase LinkCases[] = {
    {"BothFoldersSafe", 0755, 0755, true},
    {"TargetInWorldWritableFolder", 0755, 0777, false},
    {"TargetInGroupWritableFolder", 0755, 0775, false},
    {"LinkInWorldWritableFolder", 0777, 0755, false},
};

TEST_P(LinkTrustTest, ChecksTheFolderOfTheLinkAndOfItsTarget) {
    const LinkCase& c = GetParam();
    const fs::path linkFolder = registry_.Folder() / "links";
    const fs::path targetFolder = registry_.Folder() / "targets";
    fs::create_directory(linkFolder);
    fs::create_directory(targetFolder);
    WriteFile(targetFolder / "registry.reg", Header + UserClass, 0600);
    fs::create_symlink(targetFolder / "registry.reg", linkFolder / "registry.reg");
    // Names the link, not its target, so the reader has to follow it to find the second folder.
    setenv("VEMRA_REGISTRY", (linkFolder / "registry.reg").c_str(), 1);
    // The modes come last, once the file and the link are in place.
    ASSERT_EQ(chmod(linkFolder.c_str(), c.linkFolderMode), 0);
    ASSERT_EQ(chmod(targetFolder.c_str(), c.targetFolderMode), 0);

    testing::internal::CaptureStderr();
    const std::string served = Served();
    const std::string message = testing::internal::GetCapturedStderr();
    if (c.trusted) {
        EXPECT_EQ(served, "/home/user/libVEMRACore.so");
        EXPECT_EQ(message, "");
    } else {
        EXPECT_EQ(served, "error " + std::to_string(ERROR_ACCESS_DENIED));
        EXPECT_NE(message.find("refused"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTrustTest, ::testing::ValuesIn(LinkCases), vemra::test::CaseName());

// A machine-wide file that cannot be used never hides the user's own
// registration: it is skipped with a message that names it.
// Who can set a case up: only root gives a file away, and root reads every
// file whatever its mode.
enum class Needs { Anyone, Root, NotRoot };

// The function make puts the unusable item at the given path. It is a plain function pointer, so
// the lambdas in the table cannot capture; they reach Header and MachineClass as namespace-scope
// names.
struct UnusableMachineCase {
    const char* name;
    void (*make)(const fs::path& file);
    Needs needs;
};

// The rows cover refusal by mode and owner, a failing read, items that are no regular files, and
// bad content. An ordinary open of the fifo for reading would wait for a writer, so a reader that
// did not guard against it would hang here instead of failing.
const UnusableMachineCase UnusableMachineCases[] = {
    {"WorldWritable", [](const fs::path& f) { WriteFile(f, Header + MachineClass, 0666); }, Needs::Anyone},
    {"OfAnotherUser",
     [](const fs::path& f) {
         WriteFile(f, Header + MachineClass);
         // ASSERT_EQ returns only from this lambda; the failure is recorded, but the calling test
         // goes on.
         ASSERT_EQ(chown(f.c_str(), 4242, 4242), 0);
     },
     Needs::Root},
    {"Unreadable", [](const fs::path& f) { WriteFile(f, Header + MachineClass, 0000); }, Needs::NotRoot},
    {"Folder", [](const fs::path& f) { fs::create_directory(f); }, Needs::Anyone},
    {"Fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, Needs::Anyone},
    {"Damaged", [](const fs::path& f) { WriteFile(f, "not a registry export\n"); }, Needs::Anyone},
};

class UnusableMachineFileTest : public LayeredRegistryTest,
                                public ::testing::WithParamInterface<UnusableMachineCase> {};

TEST_P(UnusableMachineFileTest, IsSkippedAndTheUsersClassIsServed) {
    const UnusableMachineCase& c = GetParam();
    if (c.needs == Needs::Root && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    if (c.needs == Needs::NotRoot && geteuid() == 0) GTEST_SKIP() << "root reads a file of any mode";
    // The user's file is valid and private, so any trouble in the read comes from the machine's
    // file.
    WriteFile(UserFile(), Header + UserClass, 0600);
    c.make(MachineFile());

    testing::internal::CaptureStderr();
    const std::string served = Served();
    const std::string message = testing::internal::GetCapturedStderr();
    // The two files name different libraries, so this path proves that the answer came from the
    // user's file.
    EXPECT_EQ(served, "/home/user/libVEMRACore.so");
    EXPECT_NE(message.find(MachineFile().string()), std::string::npos) << message;
    EXPECT_NE(message.find("skipped"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(MachineFiles, UnusableMachineFileTest, ::testing::ValuesIn(UnusableMachineCases),
                         vemra::test::CaseName());

// Mode 0666 makes the user's own file untrusted. A change starts by reading the current store, so
// it must fail there and leave the file as it was instead of replacing it with a fresh one.
TEST_F(LayeredRegistryTest, RefusedUserFileIsNotRewritten) {
    WriteFile(UserFile(), Header + UserClass, 0666);
    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide("VEMRACore.VEMRA").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_ACCESS_DENIED);
    // Ends the capture and drops the text; the wording of the refusal is not checked here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText(UserFile()), Header + UserClass);
}

}  // namespace
}  // namespace vemra::test
