// The units of the four quantities as UCUM codes, as lab and hospital systems
// send them. Each code names one of the units the rules read, a scaled one
// included: C-peptide in pmol/L is the rules' pmol/l, converted as every
// channel converts it. In UCUM's codes `L` and `l` both name the litre, so
// either spelling reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/rules/Quantities.h"

namespace vemra::rules {

inline constexpr std::string_view UcumSystem = "http://unitsofmeasure.org";

struct UcumUnit {
    Quantity quantity;
    std::string_view code;  // as written when answering
    ValueUnit unit;         // the rules' unit it names
};

inline constexpr UcumUnit UcumUnits[] = {
    {Quantity::Glucose, "mmol/L", Unit::First},
    {Quantity::Glucose, "mg/dL", Unit::Second},
    {Quantity::Insulin, "pmol/L", Unit::First},
    {Quantity::Insulin, "u[IU]/mL", Unit::Second},
    {Quantity::Insulin, "m[IU]/L", Unit::Second},
    {Quantity::SpecificInsulin, "pmol/L", Unit::First},
    {Quantity::SpecificInsulin, "u[IU]/mL", Unit::Second},
    {Quantity::SpecificInsulin, "m[IU]/L", Unit::Second},
    {Quantity::CPeptide, "nmol/L", Unit::First},
    {Quantity::CPeptide, "ng/mL", Unit::Second},
    {Quantity::CPeptide, "pmol/L", ScaledUnitNamed(Quantity::CPeptide, "pmol/l")},
};

// The entry for a quantity's UCUM code, nothing when the code names none of its units.
std::optional<UcumUnit> UcumUnitNamed(Quantity quantity, std::string_view code);

// The UCUM code of a quantity's first unit ("mmol/L").
std::string_view UcumFirstUnit(Quantity quantity);

// "mmol/L or mg/dL": a quantity's codes as a refusal lists them.
std::string UcumUnitList(Quantity quantity);

}  // namespace vemra::rules
