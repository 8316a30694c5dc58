// automate as a script author runs it against the registered library.
#include <cstdio>

#include "ComTestSupport.h"
#include "RunProgram.h"

#define VEMRA_CLASS_CLSID_TEXT "{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}"

namespace vemra::test {
namespace {

// automate with these arguments; standard output and standard error together,
// as a script's author sees them.
std::string RunCommand(const std::string& arguments, int* status) {
    // The arguments reach the shell as they are, so a case must quote whatever the shell would
    // interpret, such as the braces of a CLSID.
    const ProgramRun run = RunProgram("'" AUTOMATE_PATH "' " + arguments, Streams::ErrorsWithOutput);
    *status = run.status;
    return run.output;
}

class AutomateTest : public ::testing::Test {
protected:
    // registry_ exists before SetUp runs. A failed assertion here skips the test body, so no test
    // goes on with an unregistered class.
    void SetUp() override { ASSERT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), S_OK); }
    TemporaryRegistry registry_;
};

// Each case starts a new process and thus a new object, so values put in one case do not reach the
// next; within a case they add up from left to right.
TEST_F(AutomateTest, PutsAndGetsInOrderAndGoesOnAfterErrors) {
    struct Case {
        const char* arguments;
        const char* output;
        int status;
    };
    // In the fourth case the first get fails because Glucose is not yet set, the later one
    // succeeds, and the status stays 1. It also shows that names match in any case and are printed
    // as typed. In the last case the two rejected puts leave the earlier nan in place.
    const Case cases[] = {
        {"VEMRACore.VEMRA Glucose=5 Insulin=60 PercentB PercentS", "PercentB=102.8\nPercentS=89.2\n", 0},
        {"VEMRACore.VEMRA PercentB",
         "error 380 (VEMRACore.VEMRA.2): A value must be speficied for either Insulin, Specific Insulin or C-Peptide\n",
         1},
        {"'{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}' PercentB=100 PercentS=100 Glucose CPeptide",
         "Glucose=4.9\nCPeptide=0.46\n", 0},
        {"VEMRACore.VEMRA.2 Insulin=60 PercentS Glucose=5 percents",
         "error 380 (VEMRACore.VEMRA.2): A value must be speficied for Glucose\npercents=89.2\n", 1},
        {"VEMRACore.VEMRA Glucose=30 Insulin=60 PercentB", "PercentB=-1\n", 0},
        {"VEMRACore.VEMRA Glucose=nan Glucose Weight Glucose=five Glucose=1e999 Glucose",
         "Glucose=nan\nerror 6 (automate): Unknown name.\nerror 5 (automate): Type mismatch.\n"
         "error 10 (automate): Out of present range.\nGlucose=nan\n",
         1},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a status that was never set fails the comparison.
        int status = -1;
        EXPECT_EQ(RunCommand(c.arguments, &status), c.output) << c.arguments;
        EXPECT_EQ(status, c.status) << c.arguments;
    }
}

TEST_F(AutomateTest, ClassProblemsAreReported) {
    int status = -1;
    EXPECT_EQ(RunCommand("No.Such.Class Glucose", &status),
              "automate: cannot find the class No.Such.Class: Invalid class string.\n");
    EXPECT_EQ(status, 1);

    // No file is made at this path, so the class is still found but its library cannot be loaded.
    const std::string moved = (registry_.Folder() / "moved.so").string();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide("CLSID\\" VEMRA_CLASS_CLSID_TEXT "\\InprocServer32").c_str(), 0,
                            KEY_WRITE, &key),
              ERROR_SUCCESS);
    const OleString path = Wide(moved);
    // The size is in bytes and includes the terminator: a path of 10 characters is passed as 11 *
    // sizeof(OLECHAR).
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(OLECHAR)));
    RegCloseKey(key);
    EXPECT_EQ(RunCommand("VEMRACore.VEMRA Glucose", &status),
              "automate: cannot create VEMRACore.VEMRA: 0x8004015F: The server library registered for the class "
              "could not be found.\n");
    EXPECT_EQ(status, 1);

    std::FILE* file = std::fopen(registry_.File().c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\VEMRACore.VEMRA\n", file);
    std::fclose(file);
    // The message about the file comes before the tool's own; both are seen here because
    // RunCommand joins the two streams.
    EXPECT_EQ(RunCommand("VEMRACore.VEMRA Glucose", &status),
              "registry file " + registry_.File() +
                  " is damaged: line 3: a key line does not end in ']'\n"
                  "automate: cannot find the class VEMRACore.VEMRA: The registry file is damaged.\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace vemra::test
