// The units of the four quantities as UCUM codes, as lab and hospital systems
// send them. Each code names one of the quantity's units, possibly scaled: a
// C-peptide in pmol/L is its first unit (nmol/L) times 0.001. In UCUM's codes
// `L` and `l` both name the litre, so either spelling reads.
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
    Unit unit;              // the quantity's unit the code is a multiple of
    double scale;           // value in the code's unit x scale = value in `unit`
};

inline constexpr UcumUnit UcumUnits[] = {
    {Quantity::Glucose, "mmol/L", Unit::First, 1.0},
    {Quantity::Glucose, "mg/dL", Unit::Second, 1.0},
    {Quantity::Insulin, "pmol/L", Unit::First, 1.0},
    {Quantity::Insulin, "u[IU]/mL", Unit::Second, 1.0},
    {Quantity::Insulin, "m[IU]/L", Unit::Second, 1.0},
    {Quantity::SpecificInsulin, "pmol/L", Unit::First, 1.0},
    {Quantity::SpecificInsulin, "u[IU]/mL", Unit::Second, 1.0},
    {Quantity::SpecificInsulin, "m[IU]/L", Unit::Second, 1.0},
    {Quantity::CPeptide, "nmol/L", Unit::First, 1.0},
    {Quantity::CPeptide, "ng/mL", Unit::Second, 1.0},
    {Quantity::CPeptide, "pmol/L", Unit::First, 0.001},
};

// The entry for a quantity's UCUM code, nothing when the code names none of its units.
std::optional<UcumUnit> UcumUnitNamed(Quantity quantity, std::string_view code);

// The UCUM code of a quantity's first unit, unscaled ("mmol/L").
std::string_view UcumFirstUnit(Quantity quantity);

// "mmol/L or mg/dL": a quantity's codes as a refusal lists them.
std::string UcumUnitList(Quantity quantity);

}  // namespace vemra::rules
