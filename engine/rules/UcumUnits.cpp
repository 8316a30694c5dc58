/*
 * Matches UCUM codes to the rules' units by walking the UcumUnits table, whose order also decides
 * which code is answered first and how a list reads. The table is short, so each lookup is a plain
 * scan.
 */
#include "engine/rules/UcumUnits.h"

#include <algorithm>
#include <string>

namespace vemra::rules {
namespace {

// Equal but for the litre's two spellings.
bool SameUcumCode(std::string_view a, std::string_view b) {
    // Only this letter is folded: "mmol/l" matches "mmol/L", but "MMOL/L" does not. Comparing with
    // both ends given also makes codes of different lengths unequal.
    const auto litre = [](char c) { return c == 'l' ? 'L' : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return litre(x) == litre(y); });
}

}  // namespace

std::optional<UcumUnit> UcumUnitNamed(Quantity quantity, std::string_view code) {
    for (const UcumUnit& entry : UcumUnits)
        if (entry.quantity == quantity && SameUcumCode(entry.code, code)) return entry;
    return std::nullopt;
}

std::string_view UcumFirstUnit(Quantity quantity) {
    for (const UcumUnit& entry : UcumUnits)
        if (entry.quantity == quantity && entry.unit == ValueUnit(Unit::First)) return entry.code;
    // Reached when the table has no entry in the first unit for this quantity, so a new quantity
    // needs one.
    ThrowNotAQuantity(static_cast<int>(quantity));
}

std::string UcumUnitList(Quantity quantity) {
    std::string list;
    std::size_t count = 0;
    // The total is needed beforehand to know which code is the last: insulin's three give "pmol/L,
    // u[IU]/mL or m[IU]/L", glucose's two only the "or".
    for (const UcumUnit& entry : UcumUnits) count += entry.quantity == quantity;
    std::size_t k = 0;
    for (const UcumUnit& entry : UcumUnits) {
        if (entry.quantity != quantity) continue;
        if (k > 0) list += k + 1 == count ? " or " : ", ";
        list += entry.code;
        ++k;
    }
    return list;
}

}  // namespace vemra::rules
