// The page's shortest number text against the native library's: the range
// bounds and every other number the shared rules write must read the same in
// the browser as on the desktop.
#include "web/wasm/ShortestNumber.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

// Room for the longest fixed text of a double: 309 digits and a sign.
constexpr std::size_t Room = 400;

// No format (the form the shared rules write), or one of the three.
using Format = std::optional<std::chars_format>;
const Format Formats[] = {std::nullopt, std::chars_format::general, std::chars_format::fixed,
                          std::chars_format::scientific};

std::string Native(double value, Format format) {
    char text[Room];
    const auto result = format ? std::to_chars(text, text + sizeof text, value, *format)
                               : std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Page(double value, Format format) {
    char text[Room];
    const auto [end, error] = format ? vemra::wasm::ShortestChars(text, text + sizeof text, value, *format)
                                     : vemra::wasm::ShortestChars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : "error";
}

std::string FormatName(Format format) {
    return format ? std::to_string(static_cast<int>(*format)) : "none";
}

struct NumberCase {
    const char* name;
    double value;
};

class ShortestNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ShortestNumber, ReadsAsTheNativeLibraryWritesIt) {
    for (const Format format : Formats)
        EXPECT_EQ(Page(GetParam().value, format), Native(GetParam().value, format)) << FormatName(format);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ShortestNumber,
    testing::Values(NumberCase{"RangeBoundTwenty", 20.0}, NumberCase{"RangeBoundFourHundred", 400.0},
                    NumberCase{"RangeBoundThreeHundred", 300.0}, NumberCase{"RangeBoundThree", 3.0},
                    NumberCase{"RangeBoundTwentyFive", 25.0}, NumberCase{"RangeBoundPointTwo", 0.2},
                    NumberCase{"RangeBoundThreePointFive", 3.5}, NumberCase{"Zero", 0.0},
                    NumberCase{"NegativeZero", -0.0}, NumberCase{"Negative", -6.945},
                    NumberCase{"HundredThousandIsShorterInScientific", 1e5}, NumberCase{"TenThousandIsNot", 1e4},
                    NumberCase{"SevenDigitsWhole", 1234e3}, NumberCase{"MillionAndAHalf", 1000000.5},
                    NumberCase{"TenThousandth", 1e-4}, NumberCase{"SmallFraction", 0.0555},
                    NumberCase{"TinyFraction", 1.5e-7}, NumberCase{"SeventeenDigits", 0.1 + 0.2},
                    NumberCase{"LongFixed", 1.2345678901234568e20},
                    NumberCase{"Largest", std::numeric_limits<double>::max()},
                    NumberCase{"SmallestSubnormal", std::numeric_limits<double>::denorm_min()},
                    NumberCase{"Infinity", std::numeric_limits<double>::infinity()}),
    vemra::test::CaseName());

// Doubles of every magnitude, drawn from their bit patterns.
TEST(ShortestNumberSweep, AgreesOverRandomDoubles) {
    std::mt19937_64 bits(20261216);
    int differing = 0;
    for (int k = 0; k < 20000; ++k) {
        const std::uint64_t pattern = bits();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isnan(value)) continue;  // NaN payloads are not numbers the rules write
        for (const Format format : Formats)
            if (Page(value, format) != Native(value, format) && ++differing <= 5)
                ADD_FAILURE() << Native(value, format) << " written by the page as " << Page(value, format);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
