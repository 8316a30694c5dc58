// regsvr as a person or an installer runs it.
#include <fstream>

#include "ComTestSupport.h"
#include "RunProgram.h"

namespace vemra::test {
namespace {

// Standard output and standard error together, as a person at a terminal sees them.
ProgramRun RunCommand(const std::string& command) {
    return RunProgram(command, Streams::ErrorsWithOutput);
}

// The quotes keep the path one word in the command line, and the tests append their own quoted
// arguments after it.
const std::string Regsvr = std::string("'") + REGSVR_PATH + "'";

TEST(Regsvr, RegistersAndUnregistersTheServer) {
    TemporaryRegistry registry;
    ProgramRun run = RunCommand(Regsvr + " '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // The comparison is exact and the output includes standard error, so a stray warning would
    // fail this even with status 0.
    EXPECT_EQ(run.output, "DllRegisterServer in " SERVER_PATH " succeeded.\n");
    run = RunCommand(Regsvr + " -u '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "DllUnregisterServer in " SERVER_PATH " succeeded.\n");
}

TEST(Regsvr, MachineModeRegistersForEveryUserInTheMachineFile) {
    TemporaryRegistry registry;
    ProgramRun run = RunCommand(Regsvr + " --machine '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(ReadText(registry.MachineFile()).find("@=\"" SERVER_PATH "\""), std::string::npos);
    // Registration in machine mode must leave the user's file uncreated, because regsvr redirects
    // the registry before it loads the server.
    EXPECT_FALSE(std::filesystem::exists(registry.File()));
    // With 0644 the owner alone may write the file, while other users can read the registrations
    // in it.
    EXPECT_EQ(std::filesystem::status(registry.MachineFile()).permissions(), std::filesystem::perms(0644));

    run = RunCommand(Regsvr + " --machine -u '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // This looks for the bare path rather than the whole value line, so a leftover in another form
    // is noticed too.
    EXPECT_EQ(ReadText(registry.MachineFile()).find(SERVER_PATH), std::string::npos);
}

TEST(Regsvr, FailuresAreExplainedWithANonZeroExit) {
    TemporaryRegistry registry;
    const std::string missing = (registry.Folder() / "missing.so").string();
    ProgramRun run = RunCommand(Regsvr + " '" + missing + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "regsvr: cannot load " + missing + ": The specified module could not be found.\n");

    // This library loads but exports no DllRegisterServer, which takes CallServerEntry past the
    // load check into its entry point check.
    run = RunCommand(Regsvr + " '" COM_LIBRARY_PATH "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "regsvr: " COM_LIBRARY_PATH " was loaded, but its entry point DllRegisterServer was not found.\n");

    // 0x800703F7 below is Win32 error 1015 (0x3F7) wrapped as an HRESULT, and the same damaged
    // file serves the unregister run as well.
    std::ofstream(registry.File()) << "damaged\n";
    run = RunCommand(Regsvr + " '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("registry file " + registry.File() + " is damaged: line 1"), std::string::npos)
        << run.output;
    EXPECT_NE(
        run.output.find("DllRegisterServer in " SERVER_PATH " failed with 0x800703F7: The registry file is damaged.\n"),
        std::string::npos)
        << run.output;

    run = RunCommand(Regsvr + " -u '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 1) << "nothing could be removed from a damaged file";
    EXPECT_NE(run.output.find("DllUnregisterServer in " SERVER_PATH " failed with 0x800703F7"), std::string::npos)
        << run.output;

    // Without a path regsvr prints its usage and returns 2 before loading anything, which tells
    // misuse apart from a failure's 1.
    run = RunCommand(Regsvr);
    EXPECT_EQ(run.status, 2);
}

}  // namespace
}  // namespace vemra::test
