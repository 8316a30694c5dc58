// The quantities the user enters, as the calculator keeps them: each one's
// rules (units, default factor, accepted range, texts) from the rules
// module, the settings that remember its unit and conversion factor, and
// the calculation object's property that takes it.
#pragma once

#include "app/core/CalculationObject.h"
#include "app/core/Settings.h"
#include "engine/rules/Quantities.h"

#include <iterator>

namespace vemra::app {

struct EnteredQuantity {
    rules::Quantity quantity;
    bool Settings::*firstUnitFlag;  // true: entered in the first unit
    double Settings::*factor;       // first unit per second unit
    void (CalculationObject::*set)(double firstUnitValue);

    constexpr const rules::QuantityRule& Rule() const { return rules::RuleFor(quantity); }
};

inline constexpr EnteredQuantity EnteredGlucose{rules::Quantity::Glucose, &Settings::SIGlucose, &Settings::GlucoseConv,
                                                &CalculationObject::SetGlucose};

// By hormone list index (HormoneIndex): insulin, specific insulin, C-peptide.
inline constexpr EnteredQuantity EnteredHormones[] = {
    {rules::Quantity::Insulin, &Settings::SIInsulin, &Settings::InsConv, &CalculationObject::SetInsulin},
    {rules::Quantity::SpecificInsulin, &Settings::SISpecificInsulin, &Settings::SpecInsConv,
     &CalculationObject::SetSpecificInsulin},
    {rules::Quantity::CPeptide, &Settings::SICPeptide, &Settings::CPepConv, &CalculationObject::SetCPeptide},
};

inline constexpr int HormoneCount = static_cast<int>(std::size(EnteredHormones));

constexpr bool IsHormoneIndex(int index) {
    return index >= 0 && index < HormoneCount;
}

}  // namespace vemra::app
