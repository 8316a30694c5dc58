// Work run in several processes at once, for tests of files that separate
// processes share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace vemra::test {

// Starts `count` processes at once; process p runs work(p) and exits with 0
// when it returns true. Waits for every one that started: success when all
// started and exited with 0, else which did not.
inline ::testing::AssertionResult RunInChildProcesses(int count, const std::function<bool(int process)>& work) {
    std::vector<pid_t> children;
    for (int process = 0; process < count; ++process) {
        const pid_t child = fork();
        if (child < 0) break;
        if (child == 0) _exit(work(process) ? 0 : 1);
        children.push_back(child);
    }
    std::string failed;
    for (std::size_t process = 0; process < children.size(); ++process) {
        int status = 0;
        const bool succeeded = waitpid(children[process], &status, 0) == children[process] && WIFEXITED(status) &&
                               WEXITSTATUS(status) == 0;
        if (!succeeded) failed += " " + std::to_string(process);
    }
    if (static_cast<int>(children.size()) != count)
        return ::testing::AssertionFailure() << "only " << children.size() << " of " << count << " processes started";
    if (!failed.empty()) return ::testing::AssertionFailure() << "processes" << failed << " of " << count << " failed";
    return ::testing::AssertionSuccess();
}

}  // namespace vemra::test
