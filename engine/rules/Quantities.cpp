#include "engine/rules/Quantities.h"

namespace vemra::rules {

std::optional<Quantity> HormoneNamed(std::string_view optionName) {
    for (const QuantityRule& rule : kQuantityRules)
        if (!rule.optionName.empty() && rule.optionName == optionName) return rule.quantity;
    return std::nullopt;
}

}  // namespace vemra::rules
