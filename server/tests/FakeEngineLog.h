// What the scripted engine of the server's test build records.
#pragma once

struct FakeEngineLog {
    int forwardCalls = 0;
    int reverseCalls = 0;
    int lastKind = 99;
    double lastGlucose = 0;
    double lastHormone = 0;
};

inline constexpr double FakeForwardFailureGlucose = 13.0;
inline constexpr double FakeReverseFailurePercentB = 13.0;

// Exported by the test build as "VemraFakeEngineLog".
using FakeEngineLogEntry = FakeEngineLog* (*)();
