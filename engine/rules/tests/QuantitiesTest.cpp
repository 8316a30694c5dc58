#include "engine/rules/InputCheck.h"
#include "engine/rules/Quantities.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using vemra::rules::Quantity;

// A number that names no quantity, as a caller's integer cast to Quantity
// brings it, is refused by every rule that looks the quantity up.
struct LookupCase {
    const char* name;
    std::function<void(Quantity)> lookUp;
};

class QuantityLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(QuantityLookup, RefusesANumberThatNamesNoQuantity) {
    for (const int number : {-1, vemra::rules::QuantityCount, 9}) {
        EXPECT_THROW(GetParam().lookUp(static_cast<Quantity>(number)), std::out_of_range) << number;
    }
    EXPECT_NO_THROW(GetParam().lookUp(Quantity::CPeptide));
}

const LookupCase LookupCases[] = {
    {"RuleFor", [](Quantity q) { (void)vemra::rules::RuleFor(q); }},
    {"MissingMessage", [](Quantity q) { (void)vemra::rules::MissingMessage(q); }},
    {"RangeMessage", [](Quantity q) { (void)vemra::rules::RangeMessage(q, vemra::rules::Unit::Second, 2.0); }},
    {"CheckInput", [](Quantity q) { (void)vemra::rules::CheckInput(q, vemra::rules::Unit::First, 1.0, 1.0); }},
};

INSTANTIATE_TEST_SUITE_P(Rules, QuantityLookup, testing::ValuesIn(LookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

}  // namespace
