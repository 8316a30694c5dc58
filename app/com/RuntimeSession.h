// The COM runtime initialised for the life of the program.
#pragma once

namespace vemra::app {

class RuntimeSession {
public:
    RuntimeSession();
    ~RuntimeSession();
    RuntimeSession(const RuntimeSession&) = delete;
    RuntimeSession& operator=(const RuntimeSession&) = delete;

private:
    bool initialised_ = false;
};

}  // namespace vemra::app
