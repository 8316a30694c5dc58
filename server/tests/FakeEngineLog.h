// What the scripted engine of the server's test build records.
#pragma once

struct FakeEngineLog {
    int ForwardCalls = 0;
    int ReverseCalls = 0;
    int LastKind = 99;
    double LastGlucose = 0;
    double LastHormone = 0;
};

inline constexpr double FakeForwardFailureGlucose = 13.0;
inline constexpr double FakeReverseFailurePercentB = 13.0;

// Exported by the test build as "VemraFakeEngineLog".
using FakeEngineLogEntry = FakeEngineLog* (*)();
