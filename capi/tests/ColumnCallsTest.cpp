// libvemra's whole columns: the batch's cell rules row by row, kinds, units
// and factors for every row or per row, the statuses, and the recent calls.
#include "RecentCalls.h"
#include "vemra.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One row's inputs, given as a spreadsheet gives them: a number, or a text
// when the cell holds one.
struct Row {
    double glucose;
    double hormone;
    // Null means insulin, as the Defaults case expects.
    const char* kind = nullptr;
    // A null unit means the quantity's first unit; the same holds for the hormone's unit.
    const char* glucoseUnit = nullptr;
    const char* hormoneUnit = nullptr;
    // NaN stands for no factor given, and the usual one is used: 10 µU/ml becomes 10 * 6.945
    // pmol/l.
    double factor = NAN;
    // A text, when present, takes the place of the number. The case with hormone 0 and text "n/a"
    // is refused for its text, not for the 0.
    const char* glucoseText = nullptr;
    const char* hormoneText = nullptr;
};

struct Outcome {
    double percentB, percentS, ir;
    int code;
    std::string status;
};

// Wraps one row as columns of length one, each with a count of 1. The call itself must succeed
// even for a row that cannot be calculated, because such a failure is reported in the row's own
// code and status. EXPECT is used because ASSERT cannot stand in a function that returns a value.
Outcome ForwardOne(const Row& row) {
    Outcome out{};
    std::vector<char> status(VEMRA_STATUS_SIZE);
    const char* kinds[] = {row.kind};
    const char* glucoseUnits[] = {row.glucoseUnit};
    const char* hormoneUnits[] = {row.hormoneUnit};
    // The array of texts is there even when the row has none; its element is then null, which
    // means that the number counts.
    const char* glucoseTexts[] = {row.glucoseText};
    const char* hormoneTexts[] = {row.hormoneText};
    EXPECT_EQ(vemra_forward_columns(1, &row.glucose, glucoseTexts, &row.hormone, hormoneTexts, kinds, 1, glucoseUnits,
                                    1, hormoneUnits, 1, &row.factor, 1, 1, &out.percentB, &out.percentS, &out.ir,
                                    &out.code, status.data()),
              VEMRA_OK);
    out.status = status.data();
    return out;
}

struct ForwardCase {
    const char* name;
    Row row;
    int code;
    const char* status;
    // For a row that calculates: its values in the first units, which
    // vemra_forward must turn into the same %B and %S.
    double firstUnitGlucose = NAN;
    double firstUnitHormone = NAN;
};

class ForwardColumns : public testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardColumns, ReadsEveryRowAsTheBatchDoes) {
    const ForwardCase& c = GetParam();
    const Outcome out = ForwardOne(c.row);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.status, c.status);
    if (c.code == VEMRA_OK) {
        double b = 0, s = 0;
        // The kind is fixed to insulin, so every case that expects VEMRA_OK has to be an insulin
        // row. A successful row of another kind would be compared with the wrong result.
        ASSERT_EQ(vemra_forward(c.firstUnitGlucose, c.firstUnitHormone, VEMRA_INSULIN, &b, &s), VEMRA_OK);
        EXPECT_EQ(out.percentB, b);
        EXPECT_EQ(out.percentS, s);
        // The ratio is taken from the already rounded %S and is not rounded again: 5.0 and 60 give
        // a %S of 89.2 and so about 1.121.
        EXPECT_DOUBLE_EQ(out.ir, 100.0 / s);  // unrounded
    } else {
        // The column calls mark a missing result with NaN, unlike vemra_forward, which writes
        // VEMRA_NO_VALUE.
        EXPECT_TRUE(std::isnan(out.percentB) && std::isnan(out.percentS) && std::isnan(out.ir));
    }
}

// NaN counts as a missing cell, infinity as one that is not a number, and "<20" as a reading out
// of range. Limits shown in the second unit are rounded inwards: 25 / 0.0555 is 450.45 and appears
// as 450.4, so a value typed from the message is still accepted. An infinite factor and one out of
// span share a message but not a code.
const ForwardCase ForwardCases[] = {
    {"Defaults", {5.0, 60}, VEMRA_OK, "ok", 5.0, 60},
    {"KindInAnyCase", {5.0, 60, " INSULIN"}, VEMRA_OK, "ok", 5.0, 60},
    {"SecondUnitsAndDefaultFactor", {90, 10, "insulin", "MG/DL", "uU/ml"}, VEMRA_OK, "ok", 90 * 0.0555, 10 * 6.945},
    {"OwnFactor", {5.0, 10, "insulin", nullptr, "µU/ml", 6.0}, VEMRA_OK, "ok", 5.0, 60},
    {"TextCellThatIsANumber", {NAN, NAN, nullptr, nullptr, nullptr, NAN, " 5.0", "60"}, VEMRA_OK, "ok", 5.0, 60},
    {"Missing", {NAN, 60}, VEMRA_INPUT_MISSING, "glucose missing"},
    {"NotANumber", {5.0, INFINITY}, VEMRA_INVALID_INPUT, "insulin not a number"},
    {"TextThatIsNoNumber",
     {5.0, 0, nullptr, nullptr, nullptr, NAN, nullptr, "n/a"},
     VEMRA_INVALID_INPUT,
     "insulin not a number"},
    {"CensoredText",
     {5.0, 0, nullptr, nullptr, nullptr, NAN, nullptr, "<20"},
     VEMRA_INPUT_OUT_OF_RANGE,
     "insulin below the measuring range (<20)"},
    {"OutOfRange", {5.0, 500}, VEMRA_INPUT_OUT_OF_RANGE, "insulin out of range 20-400 pmol/l"},
    {"OutOfRangeInTheSecondUnit",
     {500, 60, nullptr, "mg/dl"},
     VEMRA_INPUT_OUT_OF_RANGE,
     "glucose out of range 54.1-450.4 mg/dl"},
    {"UnknownKind",
     {5.0, 60, "glucagon"},
     VEMRA_BAD_ARGUMENT,
     "unknown hormone kind 'glucagon'; use \"insulin\", \"specific-insulin\" or \"c-peptide\""},
    {"UnknownUnit",
     {5.0, 60, "c-peptide", nullptr, "pg/ml"},
     VEMRA_BAD_ARGUMENT,
     "unknown C-peptide unit 'pg/ml'; use \"nmol/l\", \"ng/ml\" or \"pmol/l\""},
    {"FactorOutOfSpan",
     {5.0, 1, "c-peptide", nullptr, "ng/ml", 3.003},
     VEMRA_FACTOR_OUT_OF_SPAN,
     "The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual value "
     "is 0.333"},
    {"FactorNotANumber",
     {5.0, 1, "c-peptide", nullptr, "ng/ml", INFINITY},
     VEMRA_INVALID_INPUT,
     "The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual value "
     "is 0.333"},
};

// The name becomes part of the test's name, so it must be unique within the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CApi, ForwardColumns, testing::ValuesIn(ForwardCases),
                         [](const testing::TestParamInfo<ForwardCase>& info) { return info.param.name; });

// One unit, "pmol/l", read as each row's hormone has it: insulin's and
// specific insulin's first unit, C-peptide's thousandths of nmol/l (a number
// or a text cell; read as nmol/l, 460 would be out of range).
TEST(ForwardColumns, TakesAKindPerRowAndOneUnitForEveryRow) {
    constexpr int Rows = 5;
    const double glucose[Rows] = {5.0, 5.0, 5.0, 5.0, 5.0};
    const double hormone[Rows] = {60, 60, 460, NAN, 60};
    // Row 3 has NaN as its number, so its value can come just from the text: 1234.5 pmol/l is
    // 1.2345 nmol/l.
    const char* hormoneTexts[Rows] = {nullptr, nullptr, nullptr, "1234.5", nullptr};
    // The spellings differ on purpose: a space in place of the hyphen and capital letters are
    // accepted as well.
    const char* kinds[Rows] = {"insulin", "specific insulin", "C-Peptide", "c-peptide", "glucose"};
    const char* units[] = {"pmol/l"};
    double b[Rows], s[Rows], ir[Rows];
    int codes[Rows];
    // Columns left out are passed as null with a count of 0, and the status buffer may be null
    // when no texts are wanted.
    ASSERT_EQ(vemra_forward_columns(Rows, glucose, nullptr, hormone, hormoneTexts, kinds, Rows, nullptr, 0, units, 1,
                                    nullptr, 0, 1, b, s, ir, codes, nullptr),
              VEMRA_OK);
    struct Expected {
        double firstUnitHormone;
        int kind;
    };
    const Expected expected[] = {
        {60, VEMRA_INSULIN}, {60, VEMRA_SPECIFIC_INSULIN}, {0.46, VEMRA_C_PEPTIDE}, {1.2345, VEMRA_C_PEPTIDE}};
    // expected has four entries for five rows; the last row is refused and is checked separately
    // below.
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        double oneB = 0, oneS = 0;
        EXPECT_EQ(codes[k], vemra_forward(5.0, expected[k].firstUnitHormone, expected[k].kind, &oneB, &oneS)) << k;
        EXPECT_EQ(b[k], oneB) << k;
        EXPECT_EQ(s[k], oneS) << k;
    }
    EXPECT_EQ(codes[0], VEMRA_OK);
    EXPECT_EQ(codes[2], VEMRA_OK);
    // Glucose is no hormone.
    EXPECT_EQ(codes[4], VEMRA_BAD_ARGUMENT);
}

TEST(ForwardColumns, RefusesCountsThatAreNeitherOneNorTheRows) {
    const double values[] = {5.0, 5.0, 5.0};
    const char* kinds[] = {"insulin", "insulin"};
    double b[3], s[3], ir[3];
    // The 7s show whether a refused call has touched the output.
    int codes[3] = {7, 7, 7};
    // Two kinds for three rows could be neither shared nor matched row by row, so the whole call
    // is refused.
    EXPECT_EQ(vemra_forward_columns(3, values, nullptr, values, nullptr, kinds, 2, nullptr, 0, nullptr, 0, nullptr, 0,
                                    1, b, s, ir, codes, nullptr),
              VEMRA_BAD_ARGUMENT);
    // A count of 1 promises an element, so a null array with it is refused, while null with 0
    // means the column is absent.
    EXPECT_EQ(vemra_forward_columns(3, values, nullptr, values, nullptr, nullptr, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                    1, b, s, ir, codes, nullptr),
              VEMRA_BAD_ARGUMENT);
    EXPECT_EQ(vemra_forward_columns(-1, values, nullptr, values, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                    0, 1, b, s, ir, codes, nullptr),
              VEMRA_BAD_ARGUMENT);
    EXPECT_EQ(codes[0], 7);
    // With no rows there is nothing to read or write, so null arrays are accepted and the call
    // succeeds.
    EXPECT_EQ(vemra_forward_columns(0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                    0, 1, nullptr, nullptr, nullptr, nullptr, nullptr),
              VEMRA_OK);
}

TEST(ForwardColumns, CutsALongStatusAtAWholeCharacter) {
    // The refused spelling comes back in the status; µ takes two bytes.
    std::string kind(VEMRA_STATUS_SIZE, 'x');
    // Two letters give way to the two bytes of µ, so the length stays VEMRA_STATUS_SIZE. With the
    // words around it the message cannot fit and has to be cut.
    kind.replace(VEMRA_STATUS_SIZE - 40, 2, "µ");
    const std::string status = ForwardOne({5.0, 60, kind.c_str()}).status;
    // Strictly less, because the terminating NUL needs a byte of the buffer as well.
    EXPECT_LT(status.size(), std::size_t{VEMRA_STATUS_SIZE});
    EXPECT_EQ(status.rfind("unknown hormone kind 'xx", 0), 0u);
    // 0xC2 is the first of the two bytes of µ in UTF-8; a status ending in it would hold half a
    // character.
    EXPECT_NE(static_cast<unsigned char>(status.back()), 0xC2);
}

TEST(ReverseColumns, GivesTheReversesValuesAndSaysWhyThereAreNone) {
    const double b[] = {100, NAN, 100};
    const double s[] = {100, 100, INFINITY};
    double g[3], ins[3], specific[3], cpep[3];
    int codes[3];
    // All texts share one block, and the text of row k starts at k * VEMRA_STATUS_SIZE, however
    // short the one before it is.
    std::vector<char> statuses(3 * VEMRA_STATUS_SIZE);
    ASSERT_EQ(vemra_reverse_columns(3, b, s, g, ins, specific, cpep, codes, statuses.data()), VEMRA_OK);
    EXPECT_EQ(codes[0], VEMRA_OK);
    EXPECT_DOUBLE_EQ(g[0], 4.9);
    EXPECT_DOUBLE_EQ(ins[0], 53.8);
    EXPECT_DOUBLE_EQ(specific[0], 46.9);
    EXPECT_DOUBLE_EQ(cpep[0], 0.46);
    EXPECT_STREQ(&statuses[0], "ok");
    EXPECT_EQ(codes[1], VEMRA_INPUT_MISSING);
    EXPECT_STREQ(&statuses[VEMRA_STATUS_SIZE], "%B missing");
    EXPECT_EQ(codes[2], VEMRA_INVALID_INPUT);
    EXPECT_STREQ(&statuses[2 * VEMRA_STATUS_SIZE], "%S not a number");
    EXPECT_TRUE(std::isnan(g[1]) && std::isnan(cpep[2]));
}

// The memo itself: the same arguments make once, other arguments make again,
// and the oldest call gives way when more calls come than are kept.
TEST(RecentCalls, MakesAResultOncePerArgumentsWhileTheyAreRecent) {
    vemra::capi::RecentCalls<int> calls;
    int made = 0;
    // Each making returns the next number, so the value shows when a result was made: a repeated
    // number came from the memo, a new one means the work was done again.
    auto find = [&](const std::string& key) { return *calls.Find(key, 1, [&] { return ++made; }); };
    EXPECT_EQ(find("a"), 1);
    EXPECT_EQ(find("a"), 1);
    EXPECT_EQ(find("b"), 2);
    for (std::size_t k = 0; k < vemra::capi::RecentCalls<int>::Calls; ++k) find("other" + std::to_string(k));
    // Two results were made for "a" and "b" and one for each of the other keys. As many new keys
    // as are kept push "a" out, although it was found twice, so it is made once more.
    EXPECT_EQ(find("a"), 2 + 1 + static_cast<int>(vemra::capi::RecentCalls<int>::Calls));
    const int before = made;
    // The second argument is the number of rows. A call with more than MostRows rows is not kept,
    // so the same key makes its result again on the next line.
    EXPECT_EQ(*calls.Find("big", vemra::capi::RecentCalls<int>::MostRows + 1, [&] { return ++made; }), before + 1);
    EXPECT_EQ(*calls.Find("big", vemra::capi::RecentCalls<int>::MostRows + 1, [&] { return ++made; }), before + 2);
}

}  // namespace
