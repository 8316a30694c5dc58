// Lab values outside the assay's measuring range, as labs write them: "<20",
// "> 400", "<=20", "HI", "Low", "<LOD", "ND". Such a value gives no number
// (a censored value is not its limit) but a status of its own, so that a
// cohort's summary counts it apart from a typing error. Every channel reads
// them through this one table; a column of numbers carries one as a marked
// NaN, so that it reaches the row check unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vemra::rules {

enum class CensoredSide { Below, Above, NotDetected };

struct CensoredValue {
    CensoredSide side = CensoredSide::Below;
    std::string shown;  // the value in its usual spelling: "<20", "<=0.5", "HI", "<LOD"
    bool operator==(const CensoredValue&) const = default;
};

// The censored value a cell holds, in any letter case, with blanks around it
// and after its comparison sign; nothing for any other text. A limit is
// digits with at most one '.' or ',', at most CensoredLimitLength characters.
std::optional<CensoredValue> CensoredCell(std::string_view cell);
inline constexpr std::size_t CensoredLimitLength = 10;

// "insulin below the measuring range (<20)", "glucose above the measuring
// range (HI)", "insulin not detected (ND)".
std::string CensoredStatus(std::string_view quantityName, const CensoredValue& value);

// The status's pattern for a side, with the placeholders {quantity} and
// {value}, and the status from a pattern (a translation of it).
std::string_view CensoredStatusPattern(CensoredSide side);
std::string CensoredStatusFrom(std::string_view pattern, std::string_view quantityName, const CensoredValue& value);

// A censored value as a NaN whose payload names it, and back; nothing for any
// other number (a plain NaN stays a missing value).
double CensoredMark(const CensoredValue& value);
std::optional<CensoredValue> CensoredFromMark(double value);

}  // namespace vemra::rules
