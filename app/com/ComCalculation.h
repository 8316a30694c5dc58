// The calculation object of the registered VEMRACore library, reached through
// the COM runtime by CLSID and used through IVEMRA's slots. The same source
// builds on Linux over our runtime and on Windows over the system's.
#pragma once

#include "app/core/CalculationObject.h"

#include <memory>

namespace vemra::app {

// Creates the object; throws RunError with the COM runtime's error number and
// description when it cannot be created.
std::unique_ptr<CalculationObject> CreateRegisteredCalculation();

}  // namespace vemra::app
