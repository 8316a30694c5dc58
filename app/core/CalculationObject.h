// The calculator's view of the calculation object: set glucose and one
// hormone, read %B and %S. Every failure arrives as a RunError with the
// object's error number and description.
#pragma once

#include "app/core/Messages.h"

#include <functional>
#include <memory>

namespace vemra::app {

// The object's "no value" marker, compared bit for bit.
inline constexpr double NoValue = -1.0;

class CalculationObject {
public:
    virtual ~CalculationObject() = default;
    virtual void SetGlucose(double mmolPerL) = 0;
    virtual void SetInsulin(double pmolPerL) = 0;
    virtual void SetSpecificInsulin(double pmolPerL) = 0;
    virtual void SetCPeptide(double nmolPerL) = 0;
    virtual double PercentB() = 0;
    virtual double PercentS() = 0;
};

// Creates the object, or throws RunError when it cannot be created.
using CalculationFactory = std::function<std::unique_ptr<CalculationObject>()>;

}  // namespace vemra::app
