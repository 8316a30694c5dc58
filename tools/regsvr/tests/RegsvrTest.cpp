// regsvr as a person or an installer runs it.
#include <filesystem>
#include <fstream>
#include <set>

#include "ChildProcesses.h"
#include "ComTestSupport.h"
#include "RunProgram.h"

namespace vemra::test {
namespace {

// Standard output and standard error together, as a person at a terminal sees them.
ProgramRun RunCommand(const std::string& command) {
    return RunProgram(command, Streams::ErrorsWithOutput);
}

// The single quotes keep a path with spaces one word of the command line; callers append options
// and a quoted library path after it.
const std::string Regsvr = std::string("'") + REGSVR_PATH + "'";

TEST(Regsvr, RegistersAndUnregistersTheServer) {
    TemporaryRegistry registry;
    ProgramRun run = RunCommand(Regsvr + " '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // The comparison is exact and covers both streams, so a stray warning on standard error fails
    // the test too.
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
    // In machine mode regsvr points VEMRA_REGISTRY at the machine-wide file before the server
    // runs, so the user's own file must not even come into being.
    EXPECT_FALSE(std::filesystem::exists(registry.File()));
    EXPECT_EQ(std::filesystem::status(registry.MachineFile()).permissions(), std::filesystem::perms(0644));

    run = RunCommand(Regsvr + " --machine -u '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadText(registry.MachineFile()).find(SERVER_PATH), std::string::npos);
}

TEST(Regsvr, FailuresAreExplainedWithANonZeroExit) {
    TemporaryRegistry registry;
    const std::string missing = (registry.Folder() / "missing.so").string();
    ProgramRun run = RunCommand(Regsvr + " '" + missing + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "regsvr: cannot load " + missing + ": The specified module could not be found.\n");

    // This library loads but lacks the entry point, which takes regsvr past LoadLibraryA to its
    // GetProcAddress failure.
    run = RunCommand(Regsvr + " '" COM_LIBRARY_PATH "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "regsvr: " COM_LIBRARY_PATH " was loaded, but its entry point DllRegisterServer was not found.\n");

    // The temporary stream closes at the end of this statement, so the damaged text is on disk
    // before regsvr starts.
    std::ofstream(registry.File()) << "damaged\n";
    run = RunCommand(Regsvr + " '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("registry file " + registry.File() + " is damaged: line 1"), std::string::npos)
        << run.output;
    // 0x800703F7 is HRESULT_FROM_WIN32 of error 1015 (0x3F7), ERROR_REGISTRY_CORRUPT.
    EXPECT_NE(
        run.output.find("DllRegisterServer in " SERVER_PATH " failed with 0x800703F7: The registry file is damaged.\n"),
        std::string::npos)
        << run.output;

    run = RunCommand(Regsvr + " -u '" SERVER_PATH "'");
    EXPECT_EQ(run.status, 1) << "nothing could be removed from a damaged file";
    EXPECT_NE(run.output.find("DllUnregisterServer in " SERVER_PATH " failed with 0x800703F7"), std::string::npos)
        << run.output;

    // Without a path regsvr prints its usage and exits with 2, distinct from the 1 of a failed
    // registration.
    run = RunCommand(Regsvr);
    EXPECT_EQ(run.status, 2);
}

// The registry file's text, "" when there is none.
std::string RegistryText(const TemporaryRegistry& registry) {
    return std::filesystem::exists(registry.File()) ? ReadText(registry.File()) : "";
}

// Counterpart of RegistryText: empty text removes the file, so the state "" survives a write and a
// read back as "no file".
void SetRegistryText(const TemporaryRegistry& registry, const std::string& text) {
    if (text.empty())
        std::filesystem::remove(registry.File());
    else
        std::ofstream(registry.File(), std::ios::binary) << text;
}

const std::string Register = Regsvr + " '" SERVER_PATH "'";
const std::string Unregister = Regsvr + " -u '" SERVER_PATH "'";

// Every file that registrations and unregistrations run one after another can
// leave, from none: the states reached by either from any state reached.
std::set<std::string> StatesInSomeOrder(const TemporaryRegistry& registry) {
    // A graph search over file texts: each unvisited text is put in place, both commands are run
    // from it, and their results join the queue. It ends only because the commands yield finitely
    // many distinct texts; output that differed on every run would keep it going. The starting ""
    // counts as reached only if a command leads back to it.
    std::set<std::string> reached;
    std::vector<std::string> unvisited = {""};
    std::set<std::string> visited;
    while (!unvisited.empty()) {
        const std::string state = unvisited.back();
        unvisited.pop_back();
        // The same text can be queued several times before its first visit.
        if (!visited.insert(state).second) continue;
        for (const std::string& command : {Register, Unregister}) {
            // Restored for each command, since the one before has changed the file.
            SetRegistryText(registry, state);
            const ProgramRun run = RunCommand(command);
            EXPECT_EQ(run.status, 0) << run.output;
            reached.insert(RegistryText(registry));
            unvisited.push_back(RegistryText(registry));
        }
    }
    return reached;
}

// Several processes register and unregister the server at once, each its own
// alternation; the file always ends as the operations in some order leave it.
TEST(Regsvr, RegistrationsAtOnceLeaveTheFileAsOneOrderOfThem) {
    TemporaryRegistry registry;
    const std::set<std::string> valid = StatesInSomeOrder(registry);
    // A failed EXPECT in the helper does not stop the test, and the races would then be judged
    // against an unreliable set.
    ASSERT_FALSE(HasFailure());
    constexpr int Races = 8;
    constexpr int Processes = 4;
    constexpr int RunsEach = 6;
    for (int race = 0; race < Races; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        SetRegistryText(registry, "");
        // Half the processes start by registering, half by unregistering, so
        // that either can be the last.
        EXPECT_TRUE(RunInChildProcesses(Processes, [](int process) {
            bool succeeded = true;
            // With six runs, process 0 registers first and ends unregistering, while process 1
            // does the reverse. The &= does not short-circuit, so a failed run does not cut the
            // alternation short.
            for (int run = 0; run < RunsEach; ++run)
                succeeded &= RunProgram((run + process) % 2 == 0 ? Register : Unregister).status == 0;
            return succeeded;
        }));
        // The whole text must match, so a lost or half-merged change shows up as a state no
        // sequence produces.
        EXPECT_EQ(valid.count(RegistryText(registry)), 1u) << RegistryText(registry);
    }
}

}  // namespace
}  // namespace vemra::test
