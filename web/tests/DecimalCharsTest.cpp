// The page's reading of a decimal text against the native library's
// std::from_chars: the same value, the same stop and the same error, for the
// texts the shared rules hand it.
#include "web/wasm/DecimalChars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "CaseName.h"

namespace {

struct DecimalCase {
    std::string name;
    std::string text;
};

class DecimalChars : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalChars, ReadsAsTheNativeLibraryReadsIt) {
    const std::string& text = GetParam().text;
    const char* first = text.data();
    const char* last = first + text.size();
    // Both results start at the same -1.0, which none of the texts reads as. DecimalChars leaves
    // its value alone on an error, so for "abc" or "1e400" the last check compares the two
    // untouched starting values and catches a reader that stores something on failure.
    double native = -1.0;
    double page = -1.0;
    const auto expected = std::from_chars(first, last, native);
    const auto got = vemra::wasm::DecimalChars(first, last, page);
    EXPECT_EQ(got.ec, expected.ec);
    // Offsets from the start of the text: "12abc" stops at 2, and "3e" at 1 because an exponent
    // without digits is not taken. "0x1p3" stops at 1, as the copy handed to strtod ends before
    // the x. Invalid texts stop at 0, but "1e400" is consumed whole, to 5, despite its error.
    EXPECT_EQ(got.ptr - first, expected.ptr - first);
    // Exact equality without a tolerance, so a difference in the last bit fails.
    EXPECT_EQ(page, native);
}

// 200 ones, about 1.1e199, still fit a double; 400 ones, about 1.1e399, are out of range.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalChars,
                         testing::Values(DecimalCase{"Whole", "60"}, DecimalCase{"OneDecimal", "5.0"},
                                         DecimalCase{"LeadingPoint", ".5"}, DecimalCase{"TrailingPoint", "5."},
                                         DecimalCase{"Negative", "-8.6"}, DecimalCase{"Exponent", "1e-7"},
                                         DecimalCase{"MoreDigitsThanADouble", "0.1000000000000000055511151231257827"},
                                         DecimalCase{"HundredsOfDigits", std::string(200, '1')},
                                         DecimalCase{"TooLargeForADouble", std::string(400, '1')},
                                         DecimalCase{"TooSmallForADouble", "0." + std::string(400, '0') + "1"},
                                         DecimalCase{"StopsAtText", "12abc"},
                                         DecimalCase{"StopsAtSecondPoint", "1.2.3"},
                                         DecimalCase{"StopsBeforeHexadecimal", "0x1p3"},
                                         DecimalCase{"StopsAtBareExponent", "3e"}, DecimalCase{"Empty", ""},
                                         DecimalCase{"PointAlone", "."}, DecimalCase{"MinusAlone", "-"},
                                         DecimalCase{"LeadingPlus", "+5"}, DecimalCase{"LeadingBlank", " 5"},
                                         DecimalCase{"Letters", "abc"}, DecimalCase{"Overflow", "1e400"},
                                         DecimalCase{"NegativeOverflow", "-1e400"}, DecimalCase{"Underflow", "1e-400"}),
                         vemra::test::CaseName());

}  // namespace
