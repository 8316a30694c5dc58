// A scripted stand-in for the model engine, linked into a test build of the
// server so that tests can count engine calls, see the arguments and force
// failures. Its results are simple functions of the inputs:
//   forward: %B = glucose + hormone, %S = glucose * hormone;
//            glucose 13 fails with -5, a non-positive or NaN input with -6;
//   reverse: glucose = %B / 10, insulin = %S, specific insulin = %S + 1,
//            C-peptide = %S / 100; %B 13 fails with -21.
#include <cmath>

#include "FakeEngineLog.h"
#include "engine/Engine.h"

namespace {
FakeEngineLog engineLog;
}

extern "C" FakeEngineLog* VemraFakeEngineLog() {
    return &engineLog;
}

namespace vemra {

int CalcForward(double glucose, double hormone, HormoneKind kind, double& percentB, double& percentS) {
    ++engineLog.forwardCalls;
    engineLog.lastGlucose = glucose;
    engineLog.lastHormone = hormone;
    engineLog.lastKind = static_cast<int>(kind);
    percentB = percentS = EngineNoValue;
    if (std::isnan(glucose) || std::isnan(hormone) || glucose <= 0 || hormone <= 0) return ResultInvalidInput;
    if (glucose == FakeForwardFailureGlucose) return ResultResidualTooLarge;
    percentB = glucose + hormone;
    percentS = glucose * hormone;
    return ResultOk;
}

int CalcReverse(double percentB, double percentS, double& glucose, double& insulin, double& specificInsulin,
                double& cPeptide) {
    ++engineLog.reverseCalls;
    glucose = percentB / 10;
    insulin = percentS;
    specificInsulin = percentS + 1;
    cPeptide = percentS / 100;
    if (percentB == FakeReverseFailurePercentB) return ResultIterationLimit;  // outputs filled, as the engine does
    return ResultOk;
}

}  // namespace vemra
