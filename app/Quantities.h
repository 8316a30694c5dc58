// The quantities the user enters, as the main window keeps them: each one's
// rules (units, default factor, accepted range, texts) from the rules
// module, the settings that remember its unit and conversion factor, and
// the calculation object's property that takes it.
#pragma once

#include "app/CalculationObject.h"
#include "app/Settings.h"
#include "engine/rules/Quantities.h"

#include <QString>
#include <iterator>
#include <string_view>

namespace vemra::app {

struct EnteredQuantity {
    rules::Quantity quantity;
    bool Settings::*firstUnitFlag;  // true: entered in the first unit
    double Settings::*factor;       // first unit per second unit
    void (CalculationObject::*set)(double firstUnitValue);

    constexpr const rules::QuantityRule& Rule() const { return rules::RuleFor(quantity); }
};

inline constexpr EnteredQuantity kGlucose{rules::Quantity::Glucose, &Settings::SIGlucose, &Settings::GlucoseConv,
                                          &CalculationObject::SetGlucose};

// By hormone list index (HormoneIndex): insulin, specific insulin, C-peptide.
inline constexpr EnteredQuantity kHormones[] = {
    {rules::Quantity::Insulin, &Settings::SIInsulin, &Settings::InsConv, &CalculationObject::SetInsulin},
    {rules::Quantity::SpecificInsulin, &Settings::SISpecificInsulin, &Settings::SpecInsConv,
     &CalculationObject::SetSpecificInsulin},
    {rules::Quantity::CPeptide, &Settings::SICPeptide, &Settings::CPepConv, &CalculationObject::SetCPeptide},
};

inline constexpr int kHormoneCount = static_cast<int>(std::size(kHormones));

inline bool IsHormoneIndex(int index) {
    return index >= 0 && index < kHormoneCount;
}

// A text of the rules module (UTF-8) as the window shows it.
inline QString RuleText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vemra::app
