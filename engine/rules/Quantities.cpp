#include "engine/rules/Quantities.h"

#include <string>

namespace vemra::rules {

void ThrowNotAQuantity(int number) {
    throw std::out_of_range("no quantity is numbered " + std::to_string(number));
}

std::optional<Quantity> HormoneNamed(std::string_view optionName) {
    for (const QuantityRule& rule : kQuantityRules)
        if (!rule.optionName.empty() && rule.optionName == optionName) return rule.quantity;
    return std::nullopt;
}

}  // namespace vemra::rules
