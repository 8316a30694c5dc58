// Registration of the built library, as regsvr and installers do it.
#include <fstream>
#include <sstream>

#include "ChildProcesses.h"
#include "ComTestSupport.h"
#include "RunProgram.h"
#include "VEMRACore_i.h"

namespace vemra::test {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, so the file is complete and
// closed before a caller goes on. Binary mode keeps the text byte for byte, which the comparison
// in the damaged file test depends on.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A failed lookup comes back as the marker "<no key>" or "<no value>", so a test can expect the
// absence itself and a mismatch shows its cause. A null name reads the key's default value.
std::string RegistryValue(const std::string& key, const char* name = nullptr) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<no key>";
    OLECHAR buffer[1024];
    // The size counts bytes, not characters. A value that does not fit into the 1024 characters
    // makes the query fail and reads as "<no value>".
    DWORD size = sizeof buffer;
    const OleString wideName = name ? Wide(name) : OleString();
    const LONG error = RegQueryValueExW(handle, name ? wideName.c_str() : nullptr, nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(buffer), &size);
    // Closing before the result is examined releases the handle on both outcomes.
    RegCloseKey(handle);
    return error == ERROR_SUCCESS ? Narrow(buffer) : "<no value>";
}

// The registry file after registering `library` (its folder as help folder).
std::string ExpectedRegistration(const std::string& library, const std::string& typeLibFile) {
    // The help folder comes from the type library's path, not the library's:
    // "/t/plain/libVEMRACore.tlb" gives "/t/plain" under HELPDIR.
    const std::string folder = fs::path(typeLibFile).parent_path().string();
    // Callers compare this text with the whole file, so the order of keys and the blank line after
    // each one count. Keys stand in ascending order. A key that only leads to subkeys, such as
    // CLSID, has no entry of its own, while a key with neither values nor subkeys, such as
    // Programmable, is listed.
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}]\n@=\"VEMRA Class\"\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\\InprocServer32]\n"
           "@=\"" +
           library +
           "\"\n\"ThreadingModel\"=\"Apartment\"\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\\ProgID]\n@=\"VEMRACore.VEMRA.2\"\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\\Programmable]\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\\TypeLib]\n"
           "@=\"{0D071355-A55A-422E-B1E8-3C5069F12E41}\"\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\\VersionIndependentProgID]\n"
           "@=\"VEMRACore.VEMRA\"\n\n"
           "[HKEY_CLASSES_ROOT\\Interface\\{9E533CFE-A962-45F7-AABF-CF2378EC8958}]\n@=\"IVEMRA\"\n\n"
           "[HKEY_CLASSES_ROOT\\Interface\\{9E533CFE-A962-45F7-AABF-CF2378EC8958}\\ProxyStubClsid]\n"
           "@=\"{00020424-0000-0000-C000-000000000046}\"\n\n"
           "[HKEY_CLASSES_ROOT\\Interface\\{9E533CFE-A962-45F7-AABF-CF2378EC8958}\\ProxyStubClsid32]\n"
           "@=\"{00020424-0000-0000-C000-000000000046}\"\n\n"
           "[HKEY_CLASSES_ROOT\\Interface\\{9E533CFE-A962-45F7-AABF-CF2378EC8958}\\TypeLib]\n"
           "@=\"{0D071355-A55A-422E-B1E8-3C5069F12E41}\"\n\"Version\"=\"2.1\"\n\n"
           "[HKEY_CLASSES_ROOT\\TypeLib\\{0D071355-A55A-422E-B1E8-3C5069F12E41}\\2.1]\n"
           "@=\"VEMRACore 2.1 Type Library\"\n\n"
           "[HKEY_CLASSES_ROOT\\TypeLib\\{0D071355-A55A-422E-B1E8-3C5069F12E41}\\2.1\\0\\win32]\n"
           "@=\"" +
           typeLibFile +
           "\"\n\n"
           "[HKEY_CLASSES_ROOT\\TypeLib\\{0D071355-A55A-422E-B1E8-3C5069F12E41}\\2.1\\FLAGS]\n@=\"0\"\n\n"
           "[HKEY_CLASSES_ROOT\\TypeLib\\{0D071355-A55A-422E-B1E8-3C5069F12E41}\\2.1\\HELPDIR]\n"
           "@=\"" +
           folder +
           "\"\n\n"
           "[HKEY_CLASSES_ROOT\\VEMRACore.VEMRA]\n@=\"VEMRA Class\"\n\n"
           "[HKEY_CLASSES_ROOT\\VEMRACore.VEMRA\\CLSID]\n@=\"{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\"\n\n"
           "[HKEY_CLASSES_ROOT\\VEMRACore.VEMRA\\CurVer]\n@=\"VEMRACore.VEMRA.2\"\n\n"
           "[HKEY_CLASSES_ROOT\\VEMRACore.VEMRA.2]\n@=\"VEMRA Class\"\n\n"
           "[HKEY_CLASSES_ROOT\\VEMRACore.VEMRA.2\\CLSID]\n@=\"{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}\"\n\n";
}

// Each test runs on a new fixture object and so starts with its own registry. Members are built in
// the order declared and destroyed in reverse, so com_ begins after registry_ exists and ends
// before it goes.
class RegistrationTest : public ::testing::Test {
protected:
    // TearDown runs before the members are destroyed, so server libraries loaded by a test are
    // given up while com_ and registry_ are still there. A test must have released its objects by
    // then, or their library stays loaded.
    void TearDown() override { CoFreeUnusedLibraries(); }

    // A copy of the built library in a folder of the temporary registry's folder.
    std::string CopyLibrary(const std::string& folderName) {
        const fs::path folder = registry_.Folder() / folderName;
        fs::create_directories(folder);
        const fs::path copy = folder / "libVEMRACore.so";
        // copy_file throws when the target exists, so a test can use each folder name once.
        fs::copy_file(SERVER_PATH, copy);
        return copy.string();
    }

    TemporaryRegistry registry_;
    ScopedCom com_;
};

// The file is compared as text first; then the COM lookups show that the same entries can be used
// in both directions, from class to ProgID and back.
TEST_F(RegistrationTest, WritesExactlyTheClassTableAndTheTypeLibrary) {
    ASSERT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), S_OK);
    // The library stands in both places because it carries its type library as a resource; the
    // fallback test below covers a separate file.
    EXPECT_EQ(ReadText(registry_.File()), ExpectedRegistration(SERVER_PATH, SERVER_PATH));

    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_VEMRA, &progId), S_OK);
    // The class maps to the versioned ProgID, while the lookup further down starts from the
    // version-independent one.
    EXPECT_EQ(Narrow(progId), "VEMRACore.VEMRA.2");
    // ProgIDFromCLSID allocates the string and leaves it to the caller to free.
    CoTaskMemFree(progId);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(Wide("VEMRACore.VEMRA").c_str(), &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_VEMRA);
}

TEST_F(RegistrationTest, UnregistrationRemovesTheEntriesAndKeepsOthers) {
    // A key of another class is put in first, so that removing too much would show in the final
    // comparison.
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide("Other.Class\\CLSID").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    ASSERT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), S_OK);
    ASSERT_EQ(CallServerExport(SERVER_PATH, "DllUnregisterServer"), S_OK);
    // CLSID, Interface and TypeLib are shared parents and stay. They are listed now because
    // nothing lies below them any more; before, their subkeys stood for them.
    EXPECT_EQ(ReadText(registry_.File()),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
              "[HKEY_CLASSES_ROOT\\Interface]\n\n"
              "[HKEY_CLASSES_ROOT\\Other.Class\\CLSID]\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib]\n\n");
}

TEST_F(RegistrationTest, UnregistrationOfALibraryNeverRegisteredSucceeds) {
    EXPECT_EQ(CallServerExport(SERVER_PATH, "DllUnregisterServer"), S_OK);
    // The file may be missing or may exist without the server's entries. The existence check comes
    // first, so a missing file is not read.
    EXPECT_FALSE(fs::exists(registry_.File()) && ReadText(registry_.File()).find("VEMRA") != std::string::npos);
}

TEST_F(RegistrationTest, RegistrationReplacesAnOldClassKey) {
    // Registration writes no LocalServer32 key of its own. If it merely added its entries to an
    // existing class key, this one would survive; its absence shows that the class key is replaced
    // as a whole.
    HKEY stale = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide("CLSID\\" VEMRA_CLASS_CLSID "\\LocalServer32").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), S_OK);
    EXPECT_EQ(RegistryValue("CLSID\\" VEMRA_CLASS_CLSID "\\LocalServer32"), "<no key>");
    EXPECT_EQ(ReadText(registry_.File()), ExpectedRegistration(SERVER_PATH, SERVER_PATH));
}

TEST_F(RegistrationTest, PathWithAnApostropheIsWrittenAsItIs) {
    // The name has spaces as well as apostrophes, three of them in all, so quoting or splitting
    // the path anywhere on the way would change the registered value.
    const std::string library = CopyLibrary("Dr O'Neil's 'lib'");
    ASSERT_EQ(CallServerExport(library, "DllRegisterServer"), S_OK);
    EXPECT_EQ(RegistryValue("CLSID\\" VEMRA_CLASS_CLSID "\\InprocServer32"), library);
    IVEMRA* object = nullptr;
    // Creating the object goes through the registered path, so it shows that the path can be
    // loaded and not just that it reads back.
    ASSERT_EQ(
        CoCreateInstance(CLSID_VEMRA, nullptr, CLSCTX_INPROC_SERVER, IID_IVEMRA, reinterpret_cast<void**>(&object)),
        S_OK);
    // GetIDsOfNames takes pointers to non-const characters, hence a string with its own buffer
    // rather than a literal.
    OleString name = Wide("Glucose");
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << "the type library loads from that folder";
    // The last reference has to go here, so that TearDown can unload the copied library.
    object->Release();
}

TEST_F(RegistrationTest, TypeLibraryFileBesideTheLibraryIsTheFallback) {
    // The test removes a section from the library, so it works on a copy and leaves SERVER_PATH as
    // built for the other tests.
    const std::string library = CopyLibrary("plain");
    const std::string stripped = library + ".stripped";
    // The single quotes keep spaces in the paths together for the shell but would end at an
    // apostrophe, so the folder name must not contain one.
    const std::string command = "objcopy --remove-section .rsrc.TYPELIB.1 '" + library + "' '" + stripped + "'";
    const ProgramRun objcopy = RunProgram(command);
    ASSERT_EQ(objcopy.status, 0) << objcopy.errors;
    // The stripped file takes over the copy's name, so `library` still names the file to register
    // and the type library can be placed beside it under the matching name.
    fs::rename(stripped, library);

    EXPECT_EQ(CallServerExport(library, "DllRegisterServer"), TYPE_E_CANTLOADLIBRARY)
        << "without resource and file the type library cannot be registered";

    const std::string typeLibFile = (fs::path(library).parent_path() / "libVEMRACore.tlb").string();
    fs::copy_file(TYPELIB_PATH, typeLibFile);
    ASSERT_EQ(CallServerExport(library, "DllRegisterServer"), S_OK);
    // Here the two paths differ: InprocServer32 names the library, the win32 key names the .tlb
    // file, and HELPDIR is the folder they share.
    EXPECT_EQ(ReadText(registry_.File()), ExpectedRegistration(library, typeLibFile));
    ASSERT_EQ(CallServerExport(library, "DllUnregisterServer"), S_OK);
    // The search text includes the opening brace, so it finds a type library's key below TypeLib
    // but not the bare TypeLib parent, which may remain.
    EXPECT_EQ(ReadText(registry_.File()).find("TypeLib\\{"), std::string::npos);
}

TEST_F(RegistrationTest, DamagedRegistryFileIsReportedAndLeftAlone) {
    // The last value lacks its closing quote, which makes the file unreadable as a registry.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n@=\"unterminated\n";
    WriteText(registry_.File(), damaged);
    // HRESULT_FROM_WIN32 keeps the system error in the low 16 bits: ERROR_REGISTRY_CORRUPT is
    // 1015, or 0x3F7, so the result is 0x800703F7.
    EXPECT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ(CallServerExport(SERVER_PATH, "DllUnregisterServer"), HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT))
        << "entries that may still be there are not reported removed";
    void* object = nullptr;
    // Creating an object must name the damaged registry too, not claim that the class is not
    // registered.
    EXPECT_EQ(CoCreateInstance(CLSID_VEMRA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT));
    // The bytes are unchanged, so none of the three calls rewrote the file and whatever could
    // still be recovered from it is kept.
    EXPECT_EQ(ReadText(registry_.File()), damaged);
}

TEST_F(RegistrationTest, RefusedRegistryWriteStopsRegistration) {
    // A path below a regular file cannot be created, whatever rights the user has, so the write
    // fails even for an administrator, where a read-only folder might not stop it.
    const fs::path blocker = registry_.Folder() / "not-a-folder";
    WriteText(blocker, "a file where the registry's folder should be\n");
    setenv("VEMRA_REGISTRY", (blocker / "registry.reg").c_str(), 1);
    EXPECT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), HRESULT_FROM_WIN32(ERROR_CANTWRITE));
    EXPECT_EQ(CallServerExport(SERVER_PATH, "DllUnregisterServer"), HRESULT_FROM_WIN32(ERROR_CANTWRITE));
}

// Several processes register the server at once while another keeps reading
// the class: every registration succeeds and every read finds it whole.
TEST_F(RegistrationTest, ConcurrentRegistrationsAndReadersAllSucceed) {
    // One registration before the processes start ensures that the reader finds the class from its
    // first read on.
    ASSERT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), S_OK);
    constexpr int registrars = 3;
    constexpr int registrationsEach = 10;
    // With these numbers, processes 0 to 2 make 30 registrations in all, and process 3 makes 300
    // rounds of two lookups.
    constexpr int reads = 300;
    // Processes 0 to registrars - 1 register; the last one reads.
    EXPECT_TRUE(RunInChildProcesses(registrars + 1, [](int p) {
        // A failed expectation inside a child process would not reach the parent's test result, so
        // failures are counted and handed back as one bool.
        int failures = 0;
        if (p < registrars) {
            for (int r = 0; r < registrationsEach; ++r)
                failures += CallServerExport(SERVER_PATH, "DllRegisterServer") != S_OK;
        } else {
            for (int r = 0; r < reads; ++r) {
                CLSID clsid{};
                failures += CLSIDFromProgID(Wide("VEMRACore.VEMRA").c_str(), &clsid) != S_OK;
                // The markers "<no key>" and "<no value>" differ from the path, so a read that
                // meets a half-replaced class counts as a failure.
                failures += RegistryValue("CLSID\\" VEMRA_CLASS_CLSID "\\InprocServer32") != SERVER_PATH;
            }
        }
        return failures == 0;
    }));
    // Repeated and overlapping registrations must leave the same bytes as a single one, with
    // nothing doubled or lost.
    EXPECT_EQ(ReadText(registry_.File()), ExpectedRegistration(SERVER_PATH, SERVER_PATH));
}

// This looks only at the library file, so it needs neither the fixture's registry nor COM.
TEST(ServerLibrary, ExportsExactlyTheFourServerEntries) {
    // nm lists the dynamic symbols the library defines, leaving out those it imports; the third
    // column is the name. Sorting makes the output independent of the symbol table's order.
    const std::string command = "nm -D --defined-only '" SERVER_PATH "' | awk '{print $3}' | sort";
    const ProgramRun names = RunProgram(command);
    EXPECT_EQ(names.status, 0) << names.errors;
    EXPECT_EQ(names.output, "DllCanUnloadNow\nDllGetClassObject\nDllRegisterServer\nDllUnregisterServer\n");
}

}  // namespace
}  // namespace vemra::test
