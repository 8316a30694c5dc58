// Stand-in for builds without the COM runtime: no calculation object can be
// created, which the Calculate command reports through its error message.
#include "app/CalculationObject.h"
#include "app/RuntimeSession.h"

namespace vemra::app {

RuntimeSession::RuntimeSession() = default;
RuntimeSession::~RuntimeSession() = default;

std::unique_ptr<CalculationObject> CreateRegisteredCalculation() {
    throw RunError{static_cast<std::int32_t>(0x80040154u), QStringLiteral("Class not registered")};
}

}  // namespace vemra::app
