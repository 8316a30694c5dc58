// A program run through RunProgram: its status, its two streams apart or
// together, its input, and output larger than a pipe holds.
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "RunProgram.h"

namespace vemra::test {
namespace {

struct Case {
    const char* name;
    const char* command;
    Streams errors;
    const char* input;
    ProgramRun expected;
};

class RunProgramCase : public ::testing::TestWithParam<Case> {};

TEST_P(RunProgramCase, CollectsStatusAndOutput) {
    const Case& c = GetParam();
    const ProgramRun run = RunProgram(c.command, c.errors, c.input);
    EXPECT_EQ(run.status, c.expected.status);
    EXPECT_EQ(run.output, c.expected.output);
    EXPECT_EQ(run.errors, c.expected.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RunProgramCase,
    ::testing::Values(
        Case{"StreamsApart", "echo out; echo err >&2; exit 3", Streams::ErrorsApart, "", {3, "out\n", "err\n"}},
        Case{"ErrorsWithOutputInOrder",
             "echo one; echo two >&2; echo three",
             Streams::ErrorsWithOutput,
             "",
             {0, "one\ntwo\nthree\n", ""}},
        Case{"InputIsAFile", "test -f /dev/stdin && cat", Streams::ErrorsApart, "a,b\n1,2\n", {0, "a,b\n1,2\n", ""}},
        Case{"NoInputReadsNothing", "wc -c", Streams::ErrorsApart, "", {0, "0\n", ""}},
        Case{"KilledBySignal", "kill -9 $$", Streams::ErrorsApart, "", {-1, "", ""}}),
    vemra::test::CaseName());

// Both streams well past a pipe's capacity: neither is left to fill while the
// other is read.
TEST(RunProgram, ReadsLargeOutputOnBothStreams) {
    const ProgramRun run = RunProgram("head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2; echo done");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.size(), 1000005u);
    EXPECT_EQ(run.errors.size(), 1000000u);
}

}  // namespace
}  // namespace vemra::test
