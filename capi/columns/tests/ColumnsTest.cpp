// The column core on its own, so that the sanitizer build runs it: threads,
// the process's result memo and the status table.
#include <gtest/gtest.h>

#include "CaseName.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Columns.h"
#include "engine/rules/Censored.h"
#include "engine/rules/FormatNumber.h"

namespace vemra::columns {
namespace {

struct Rows {
    explicit Rows(std::size_t n) : percentB(n), percentS(n), ir(n), code(n), status(n) {}
    ForwardRows Out() { return {percentB.data(), percentS.data(), ir.data(), code.data(), status.data()}; }
    // Room for the four outputs of reverse rows; the fourth is shared with the first.
    ReverseRows Out4() {
        return {percentB.data(), percentS.data(), ir.data(), percentB.data(), code.data(), status.data()};
    }
    std::vector<double> percentB, percentS, ir;
    std::vector<std::int32_t> code, status;
    StatusTable statuses;
};

Rows Calculate(const std::vector<double>& glucose, const std::vector<double>& hormone, int threads) {
    Rows rows(glucose.size());
    ForwardSetup setup;
    setup.threads = threads;
    Forward(setup, glucose.data(), hormone.data(), glucose.size(), rows.Out(), rows.statuses);
    return rows;
}

std::string StatusOf(const Rows& rows, std::size_t r) {
    return rows.statuses.Texts()[static_cast<std::size_t>(rows.status[r])];
}

TEST(Columns, ManyRowsGiveTheSameResultsOnOneThreadAndOnSeveral) {
    // Enough rows for threads and the result cache; values repeat as lab values do.
    std::vector<double> glucose, insulin;
    for (int k = 0; k < 6000; ++k) {
        glucose.push_back(k % 13 == 0 ? NAN : 2.5 + (k % 230) / 10.0);
        insulin.push_back(15 + (k * 7) % 400);
    }
    const Rows one = Calculate(glucose, insulin, 1);
    const Rows four = Calculate(glucose, insulin, 4);
    for (std::size_t r = 0; r < glucose.size(); ++r) {
        ASSERT_EQ(one.code[r], four.code[r]) << r;
        ASSERT_EQ(StatusOf(one, r), StatusOf(four, r)) << r;
        if (one.code[r] == 0) {
            ASSERT_EQ(one.percentB[r], four.percentB[r]) << r;
            ASSERT_EQ(one.percentS[r], four.percentS[r]) << r;
            ASSERT_EQ(one.ir[r], four.ir[r]) << r;
        } else {
            ASSERT_TRUE(std::isnan(four.percentB[r]) && std::isnan(four.ir[r])) << r;
        }
    }
    EXPECT_EQ(StatusOf(one, 0), "glucose missing");
    EXPECT_EQ(one.code[0], ResultInputMissing);
}

// The shown IR of a row is that of its own %S, also where thousands of
// different %S take turns in each thread's table of shown IRs (a few thousand
// keys in a few thousand slots share slots by the hundred): the rounded column
// against the unrounded one, rounded here to one decimal.
TEST(Columns, TheShownIrIsThatOfTheRowsOwnPercentS) {
    std::vector<double> glucose, insulin;
    for (int g = 0; g < 220; ++g)
        for (int i = 0; i < 200; ++i) {
            glucose.push_back(3 + g / 10.0);
            insulin.push_back(20 + i * 1.9);
        }
    ForwardSetup setup;
    setup.threads = 3;
    Rows shown(glucose.size()), exact(glucose.size());
    Forward(setup, glucose.data(), insulin.data(), glucose.size(), shown.Out(), shown.statuses);
    setup.rounded = false;
    Forward(setup, glucose.data(), insulin.data(), glucose.size(), exact.Out(), exact.statuses);
    std::vector<double> distinct(shown.percentS);
    std::sort(distinct.begin(), distinct.end());
    ASSERT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 2000);
    for (std::size_t r = 0; r < glucose.size(); ++r) {
        if (shown.code[r] != 0 || shown.percentS[r] == 0) continue;
        ASSERT_EQ(shown.ir[r], std::strtod(format::FormatFixed(exact.ir[r], 1).c_str(), nullptr)) << r;
    }
}

// The process's memo serves a call with what earlier calls calculated, small
// calls too; with VEMRA_MEMO=off every row is calculated afresh. The answers
// are the same either way, row by row.
TEST(Columns, TheProcessMemoGivesTheAnswersOfAFreshCalculation) {
    std::vector<double> glucose, insulin;
    for (int k = 0; k < 3000; ++k) {
        glucose.push_back(3.5 + (k % 97) / 10.0);
        insulin.push_back(25 + (k * 11) % 300);
    }
    const Rows first = Calculate(glucose, insulin, 2);
    const Rows again = Calculate(glucose, insulin, 3);
    const std::vector<double> fewGlucose(glucose.begin(), glucose.begin() + 50);
    const std::vector<double> fewInsulin(insulin.begin(), insulin.begin() + 50);
    const Rows few = Calculate(fewGlucose, fewInsulin, 1);
    ASSERT_EQ(setenv("VEMRA_MEMO", "off", 1), 0);
    const Rows fresh = Calculate(glucose, insulin, 2);
    unsetenv("VEMRA_MEMO");
    for (std::size_t r = 0; r < glucose.size(); ++r)
        for (const Rows* rows : {&again, &fresh, &few}) {
            if (rows == &few && r >= fewGlucose.size()) continue;
            ASSERT_EQ(rows->code[r], first.code[r]) << r;
            ASSERT_EQ(StatusOf(*rows, r), StatusOf(first, r)) << r;
            if (first.code[r] != 0) continue;
            ASSERT_EQ(rows->percentB[r], first.percentB[r]) << r;
            ASSERT_EQ(rows->percentS[r], first.percentS[r]) << r;
            ASSERT_EQ(rows->ir[r], first.ir[r]) << r;
        }
}

TEST(Columns, ReferenceRowAmongProblems) {
    const Rows rows = Calculate({5.0, 2.9, 5.0, INFINITY}, {60, 60, NAN, 60}, 0);
    EXPECT_EQ(rows.percentB[0], 102.8);
    EXPECT_EQ(rows.percentS[0], 89.2);
    EXPECT_EQ(rows.ir[0], 1.1);
    EXPECT_EQ(StatusOf(rows, 0), "ok");
    EXPECT_EQ(StatusOf(rows, 1), "glucose out of range 3-25 mmol/l");
    EXPECT_EQ(rows.code[1], ResultInputOutOfRange);
    EXPECT_EQ(StatusOf(rows, 2), "insulin missing");
    EXPECT_EQ(StatusOf(rows, 3), "glucose not a number");
    EXPECT_EQ(rows.code[3], ResultInvalidInput);
}

// A glucose value as a double: NaN is missing, an infinity is not a number,
// and every finite value is a number that the range accepts or refuses,
// however long its decimal text would be.
struct ValueCase {
    const char* name;
    double glucose;
    std::int32_t code;
    const char* status;
};

class ColumnValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ColumnValueTest, CodeAndStatus) {
    const ValueCase& c = GetParam();
    const Rows rows = Calculate({c.glucose}, {60}, 1);
    EXPECT_EQ(rows.code[0], c.code);
    EXPECT_EQ(StatusOf(rows, 0), c.status);
}

const ValueCase ValueCases[] = {
    {"Usable", 5.0, 0, "ok"},
    {"Missing", NAN, ResultInputMissing, "glucose missing"},
    {"PlusInfinity", INFINITY, ResultInvalidInput, "glucose not a number"},
    {"MinusInfinity", -INFINITY, ResultInvalidInput, "glucose not a number"},
    {"Tiny", 1e-300, ResultInputOutOfRange, "glucose out of range 3-25 mmol/l"},
    {"Huge", 1e70, ResultInputOutOfRange, "glucose out of range 3-25 mmol/l"},
    {"NegativeZero", -0.0, ResultInputOutOfRange, "glucose out of range 3-25 mmol/l"},
    {"Negative", -5.0, ResultInputOutOfRange, "glucose out of range 3-25 mmol/l"},
    {"CensoredText", ReadCell(" < 3,0", ','), ResultInputOutOfRange, "glucose below the measuring range (<3,0)"},
    {"CensoredWord", ReadCell("HI"), ResultInputOutOfRange, "glucose above the measuring range (HI)"},
};

INSTANTIATE_TEST_SUITE_P(Glucose, ColumnValueTest, testing::ValuesIn(ValueCases), vemra::test::CaseName());

// A text cell read with either decimal separator: the other one makes the
// text no number (+infinity); a blank cell is missing (NaN).
struct CellCase {
    const char* name;
    const char* cell;
    char separator;
    double value;
};

class ColumnCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(ColumnCellTest, ReadsAsBatchReadsIt) {
    const CellCase& c = GetParam();
    const double value = ReadCell(c.cell, c.separator);
    if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(value)) << value;
    else
        EXPECT_EQ(value, c.value);
}

const CellCase CellCases[] = {
    {"Point", "5.5", '.', 5.5},
    {"Comma", "5,5", ',', 5.5},
    {"CommaWithBlanksAndSign", " -5,5\t", ',', -5.5},
    {"PointInACommaCell", "5.5", ',', INFINITY},
    {"CommaInAPointCell", "5,5", '.', INFINITY},
    {"ThousandsAndDecimals", "5,000.5", ',', INFINITY},
    {"Blank", "  ", ',', NAN},
};

INSTANTIATE_TEST_SUITE_P(Cells, ColumnCellTest, testing::ValuesIn(CellCases), vemra::test::CaseName());

TEST(Columns, ADecimalSeparatorIsAPointOrAComma) {
    EXPECT_EQ(DecimalSeparatorNamed(".", "decimal"), '.');
    EXPECT_EQ(DecimalSeparatorNamed(",", "dec"), ',');
    for (const char* text : {"", ";", "comma", ",,", " ,"}) {
        try {
            DecimalSeparatorNamed(text, "dec");
            ADD_FAILURE() << text;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("dec must be \".\" or \",\", not '") + text + "'");
        }
    }
}

TEST(Columns, AFactorOutsideThePlausibleSpanIsRefused) {
    Rows rows(1);
    const double glucose = 5, insulin = 60;
    for (double factor : {-1.0, double(NAN), double(INFINITY), 5e-324, 1e308, 9e-7, 1.1e6}) {
        ForwardSetup setup;
        setup.hormoneFactor = factor;
        EXPECT_THROW(Forward(setup, &glucose, &insulin, 1, rows.Out(), rows.statuses), ArgumentError) << factor;
    }
}

// Rows that take long: every one different, so that no cached result helps.
std::vector<double> DistinctRows(std::size_t n, double first, double step) {
    std::vector<double> values(n);
    for (std::size_t k = 0; k < n; ++k) values[k] = first + step * static_cast<double>(k);
    return values;
}

// A stop asked for while the rows run: the call stops before the end and
// throws, on one thread and on several, forward and reverse. The check is
// asked on the calling thread only.
TEST(Columns, AStopCheckThatSaysStopEndsTheCall) {
    constexpr std::size_t n = 400000;
    const std::vector<double> glucose = DistinctRows(n, 3.0, 20.0 / n), insulin = DistinctRows(n, 20.0, 380.0 / n);
    for (const int threads : {1, 2}) {
        const std::thread::id caller = std::this_thread::get_id();
        bool askedElsewhere = false;
        int asked = 0;
        const StopCheck stop = [&] {
            askedElsewhere = askedElsewhere || std::this_thread::get_id() != caller;
            return ++asked == 2;
        };
        Rows rows(n);
        std::fill(rows.code.begin(), rows.code.end(), 1);  // no row gives 1
        ForwardSetup setup;
        setup.threads = threads;
        setup.stopRequested = stop;
        EXPECT_THROW(Forward(setup, glucose.data(), insulin.data(), n, rows.Out(), rows.statuses), Interrupted);
        EXPECT_EQ(asked, 2);
        EXPECT_FALSE(askedElsewhere);
        EXPECT_EQ(rows.code.back(), 1) << "the last row ran";

        asked = 0;
        EXPECT_THROW(Reverse(glucose.data(), insulin.data(), n, threads, rows.Out4(), rows.statuses, stop),
                     Interrupted);
        EXPECT_EQ(asked, 2);
    }
}

TEST(Columns, AStopCheckThatNeverSaysStopChangesNothing) {
    const std::vector<double> glucose = DistinctRows(3000, 3.0, 0.007), insulin = DistinctRows(3000, 20.0, 0.1);
    Rows plain = Calculate(glucose, insulin, 2);
    Rows asked(glucose.size());
    ForwardSetup setup;
    setup.threads = 2;
    setup.stopRequested = [] { return false; };
    Forward(setup, glucose.data(), insulin.data(), glucose.size(), asked.Out(), asked.statuses);
    EXPECT_EQ(plain.percentB, asked.percentB);
    EXPECT_EQ(plain.code, asked.code);
}

TEST(Columns, ReverseRowsWithAMissingValue) {
    const std::vector<double> b = {100, NAN}, s = {100, 100};
    std::vector<double> g(2), i(2), si(2), c(2);
    std::vector<std::int32_t> code(2), status(2);
    StatusTable statuses;
    Reverse(b.data(), s.data(), 2, 0, {g.data(), i.data(), si.data(), c.data(), code.data(), status.data()}, statuses);
    EXPECT_EQ(code[0], 0);
    EXPECT_FALSE(std::isnan(g[0]));
    EXPECT_EQ(code[1], ResultInputMissing);
    EXPECT_EQ(statuses.Texts()[static_cast<std::size_t>(status[1])], "%B missing");
}

}  // namespace
}  // namespace vemra::columns
