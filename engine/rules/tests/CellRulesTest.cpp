// How a cohort's cell becomes a value or a status, and how results are
// written with a decimal separator.
#include "engine/rules/CellRules.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vemra::rules {
namespace {

// Each cell is read in its column's unit and mark, and its outcome is either a value in the
// quantity's first unit or the exact status text.
TEST(CellRules, CellsBecomeValuesOrTheCalculatorsStatus) {
    // A column is its quantity's rule, the unit of its cells and the conversion factor. The factor
    // is given for first-unit columns too, yet 5.0 mmol/l must come out as 5.0.
    const ColumnUnit glucoseMmol{&RuleFor(Quantity::Glucose), Unit::First, 0.0555};
    const ColumnUnit glucoseMg{&RuleFor(Quantity::Glucose), Unit::Second, 0.0555};
    const ColumnUnit insulinPmol{&RuleFor(Quantity::Insulin), Unit::First, 6.945};
    // The factor turns the second unit into the first by multiplying: 57.5 µU/ml × 6.945 is about
    // 399.3 pmol/l, just inside the limit of 400.
    const ColumnUnit insulinMicro{&RuleFor(Quantity::Insulin), Unit::Second, 6.945};
    const ColumnUnit specificMicro{&RuleFor(Quantity::SpecificInsulin), Unit::Second, 6.85};
    const ColumnUnit cPeptide{&RuleFor(Quantity::CPeptide), Unit::First, 0.333};
    const ColumnUnit cPeptideNg{&RuleFor(Quantity::CPeptide), Unit::Second, 0.333};
    // The factor is the second unit's; a scaled unit never uses it.
    const ColumnUnit cPeptidePmol{&RuleFor(Quantity::CPeptide), *ValueUnitNamed(Quantity::CPeptide, "pmol/l"), 0.333};
    struct Case {
        const char* cell;
        const ColumnUnit* column;
        char decimal;
        double value;  // when no problem
        const char* problem;
    };
    // The bounds in a second unit are rounded inwards, so that a bound as shown is itself
    // accepted: 25 / 0.0555 is about 450.45 and appears as 450.4, and 400 / 6.945 is about 57.595
    // and appears as 57.5. The separator is hinted at only where the cell would read with the
    // other mark: "5,2" gets the hint, "5.2.1" does not. A negative number is out of range, while
    // an exponent as in "1e2" is not a number.
    const Case cases[] = {
        {"5.0", &glucoseMmol, '.', 5.0, ""},
        {" 5.0 ", &glucoseMmol, '.', 5.0, ""},
        {"5,2", &glucoseMmol, ',', 5.2, ""},
        {"3", &glucoseMmol, '.', 3, ""},
        {"25", &glucoseMmol, '.', 25, ""},
        {"", &glucoseMmol, '.', 0, "glucose missing"},
        {"  ", &insulinPmol, '.', 0, "insulin missing"},
        {"abc", &insulinPmol, '.', 0, "insulin not a number"},
        {".", &insulinPmol, '.', 0, "insulin not a number"},
        {"5,2", &glucoseMmol, '.', 0, "glucose not a number (decimal separator '.')"},
        {"5.2", &glucoseMmol, ',', 0, "glucose not a number (decimal separator ',')"},
        {"5.2.1", &glucoseMmol, ',', 0, "glucose not a number"},
        {"1e2", &insulinPmol, '.', 0, "insulin not a number"},
        {"2.9", &glucoseMmol, '.', 0, "glucose out of range 3-25 mmol/l"},
        {"25.1", &glucoseMmol, '.', 0, "glucose out of range 3-25 mmol/l"},
        {"-60", &insulinPmol, '.', 0, "insulin out of range 20-400 pmol/l"},
        {"401", &insulinPmol, '.', 0, "insulin out of range 20-400 pmol/l"},
        {"450.5", &glucoseMg, '.', 0, "glucose out of range 54.1-450.4 mg/dl"},
        {"54.1", &glucoseMg, '.', 54.1 * 0.0555, ""},
        {"57.6", &insulinMicro, '.', 0, "insulin out of range 2.88-57.5 µU/ml"},
        {"57,5", &insulinMicro, ',', 57.5 * 6.945, ""},
        {"2.9", &specificMicro, '.', 0, "specific insulin out of range 2.92-43.7 µU/ml"},
        {"0.6", &cPeptideNg, '.', 0, "C-peptide out of range 0.601-10.5 ng/ml"},
        {"0.2", &cPeptide, '.', 0.2, ""},
        {"3,6", &cPeptide, ',', 0, "C-peptide out of range 0,2-3,5 nmol/l"},
        // C-peptide in pmol/l; read as nmol/l, each would be a thousand times off.
        {"330", &cPeptidePmol, '.', 0.33, ""},
        {"200", &cPeptidePmol, '.', 0.2, ""},
        {"3500", &cPeptidePmol, '.', 3.5, ""},
        {"1234,5", &cPeptidePmol, ',', 1.2345, ""},
        {"199.9", &cPeptidePmol, '.', 0, "C-peptide out of range 200-3500 pmol/l"},
        {"0.33", &cPeptidePmol, '.', 0, "C-peptide out of range 200-3500 pmol/l"},
        {"3500,1", &cPeptidePmol, ',', 0, "C-peptide out of range 200-3500 pmol/l"},
        {"<100", &cPeptidePmol, '.', 0, "C-peptide below the measuring range (<100)"},
    };
    for (const Case& c : cases) {
        const CellCheck check = CheckCell(c.cell, *c.column, c.decimal, true);
        // The whole text is compared, so the bounds must appear in the column's own unit and with
        // its decimal mark, as in "0,2-3,5 nmol/l".
        EXPECT_EQ(check.problem, c.problem) << c.cell;
        // An empty problem marks a cell that is accepted. For the others the 0 in the table is
        // only a filler and is not compared.
        if (!*c.problem) {
            // The optional is dereferenced below, so a missing value has to end the test here.
            ASSERT_TRUE(check.firstUnitValue) << c.cell;
            if (c.column->unit.IsScaled()) {
                EXPECT_EQ(*check.firstUnitValue, c.value) << c.cell;  // the very double of the value in nmol/l
            } else {
                // A product with a factor may differ in its last bits, so this comparison allows a
                // few units in the last place; the scaled unit above must match exactly.
                EXPECT_DOUBLE_EQ(*check.firstUnitValue, c.value) << c.cell;
            }
        }
    }
    // Outside the accepted ranges when asked: the value goes to the engine.
    EXPECT_EQ(CheckCell("2.0", glucoseMmol, '.', false).firstUnitValue, 2.0);
}

// A header can name a unit in brackets or in its words, name another quantity's unit, or name
// none. The three outcomes besides a known unit are kept apart: nothing named, foreignOnly, and
// Unknown().
TEST(CellRules, HeadersNameTheirUnit) {
    struct Case {
        const char* header;
        Quantity quantity;
        std::optional<ValueUnit> unit;
        bool foreignOnly;
        // Blanks inside the brackets are dropped but the letter case is kept, so "[ mg/dL ]" gives
        // "mg/dL". It is empty when the unit stands in the words only.
        const char* found;  // the bracketed unit
        bool unknown;
    };
    // Two different bracketed units leave the unit open instead of letting one win: "(mmol/l)
    // [mg/dl]" is unknown and reports the later "mg/dl". Another quantity's unit sets foreignOnly
    // and does not count as unknown, even in brackets.
    const Case cases[] = {
        {"Glucose (mmol/l)", Quantity::Glucose, Unit::First, false, "mmol/l", false},
        {"Glucose (MG/DL)", Quantity::Glucose, Unit::Second, false, "MG/DL", false},
        {"Glucose [ mg/dL ]", Quantity::Glucose, Unit::Second, false, "mg/dL", false},
        {"Insulin (mU/l)", Quantity::Insulin, Unit::Second, false, "mU/l", false},
        {"Insulin (\u00b5IU/mL)", Quantity::Insulin, Unit::Second, false, "\u00b5IU/mL", false},
        {"C-peptide (\u00b5g/l)", Quantity::CPeptide, Unit::Second, false, "\u00b5g/l", false},
        {"Glucose", Quantity::Glucose, std::nullopt, false, "", false},
        // Bracketed text without a '/' is a comment; a unit in the words still counts.
        {"Glucose (fasting) [lab A]", Quantity::Glucose, std::nullopt, false, "", false},
        {"Glucose (fasting) (mg/dl)", Quantity::Glucose, Unit::Second, false, "mg/dl", false},
        {"Insulin uU/ml", Quantity::Insulin, Unit::Second, false, "", false},
        // A bracketed unit that is none of the quantity's spellings.
        {"Insulin (pg/ml)", Quantity::Insulin, std::nullopt, false, "pg/ml", true},
        {"Insulin (uU/l)", Quantity::Insulin, std::nullopt, false, "uU/l", true},
        {"Insulin (mU/mmol)", Quantity::Insulin, std::nullopt, false, "mU/mmol", true},
        {"Glucose (mmol/mol)", Quantity::Glucose, std::nullopt, false, "mmol/mol", true},
        {"Insulin (pmol/l or uU/ml)", Quantity::Insulin, std::nullopt, false, "pmol/l or uU/ml", true},
        {"Glucose (mmol/l) [mg/dl]", Quantity::Glucose, std::nullopt, false, "mg/dl", true},
        // C-peptide's scaled unit, in brackets or in the words; insulin's pmol/l is its first unit.
        {"C-peptide (pmol/l)", Quantity::CPeptide, ScaledUnitNamed(Quantity::CPeptide, "pmol/l"), false, "pmol/l",
         false},
        {"C-peptide pmol/L", Quantity::CPeptide, ScaledUnitNamed(Quantity::CPeptide, "pmol/l"), false, "", false},
        {"Insulin (pmol/l)", Quantity::Insulin, Unit::First, false, "pmol/l", false},
        {"C-peptide (nmol/l) [pmol/l]", Quantity::CPeptide, std::nullopt, false, "pmol/l", true},
        // A unit of another quantity.
        {"C-peptide (mmol/l)", Quantity::CPeptide, std::nullopt, true, "mmol/l", false},
        {"C-peptide mmol/l", Quantity::CPeptide, std::nullopt, true, "", false},
        {"Insulin (nmol/l)", Quantity::Insulin, std::nullopt, true, "nmol/l", false},
    };
    for (const Case& c : cases) {
        const HeaderUnit named = UnitInHeader(RuleFor(c.quantity), c.header);
        EXPECT_EQ(named.unit, c.unit) << c.header;
        EXPECT_EQ(named.foreignOnly, c.foreignOnly) << c.header;
        EXPECT_EQ(named.found, c.found) << c.header;
        EXPECT_EQ(named.Unknown(), c.unknown) << c.header;
    }
}

// One table of spellings, read in any letter case, for headers, options and links.
TEST(CellRules, UnitSpellingsComeFromOneTable) {
    // The list starts with the first and the second unit; the loop below holds every rule to that
    // order.
    EXPECT_EQ(UnitSpellingList(RuleFor(Quantity::Glucose)), "mmol/l, mg/dl");
    EXPECT_EQ(UnitSpellingList(RuleFor(Quantity::CPeptide)), "nmol/l, ng/ml, pmol/l, \u00b5g/l, ug/l");
    for (const QuantityRule& rule : QuantityRules) {
        const std::vector<std::string_view> spellings = UnitSpellings(rule);
        // The next two checks index the vector, so a shorter one must stop the test first.
        ASSERT_GE(spellings.size(), 2u);
        EXPECT_EQ(spellings[0], rule.firstUnit);
        EXPECT_EQ(spellings[1], rule.secondUnit);
        for (const std::string_view spelling : spellings) {
            std::string upper(spelling);
            // Only the ASCII letters change. The bytes of a µ in UTF-8 lie outside a to z and stay
            // as they are, so "µg/l" is tried as "µG/L".
            for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
            // This has to hold for the next check to mean something: two empty results would
            // compare equal there.
            EXPECT_TRUE(ValueUnitNamed(rule.quantity, upper)) << upper;
            // Compares the lookup by rule with the lookup by quantity, and the spelling as listed
            // with its capitals, in one step.
            EXPECT_EQ(ValueUnitNamed(rule, spelling), ValueUnitNamed(rule.quantity, upper)) << spelling;
        }
    }
    EXPECT_EQ(UnitNamed(Quantity::Insulin, "mIU/L"), Unit::Second);
    EXPECT_EQ(UnitNamed(Quantity::Insulin, "pg/ml"), std::nullopt);
    // The windows and the page take the two units only.
    EXPECT_EQ(UnitNamed(Quantity::CPeptide, "pmol/l"), std::nullopt);
    EXPECT_EQ(ValueUnitNamed(Quantity::CPeptide, "PMOL/L"), ScaledUnitNamed(Quantity::CPeptide, "pmol/l"));
    // The same spelling depends on the quantity: pmol/l is insulin's first unit but a scaled one
    // for C-peptide.
    EXPECT_EQ(ValueUnitNamed(Quantity::Insulin, "pmol/l"), ValueUnit(Unit::First));
}

// A column in C-peptide's pmol/l: chosen by its header or the caller, held
// against a caller who says otherwise, and recorded as the decimal point's move.
TEST(CellRules, PicomolesOfCPeptideAreAColumnUnit) {
    const QuantityRule& rule = RuleFor(Quantity::CPeptide);
    const ValueUnit pmol = ScaledUnitNamed(Quantity::CPeptide, "pmol/l");
    // `given` is the caller's choice and is empty when there was none; `unit` is the one expected
    // to be chosen, checked even when there is a refusal.
    struct Case {
        const char* header;
        std::optional<ValueUnit> given;
        ValueUnit unit;
        const char* refusal;
    };
    // A silent header leaves the choice to the caller, and agreement passes. In both conflicts the
    // chosen unit is the first one, whichever side named it, so the refusal text is what tells a
    // conflict from a real choice.
    const Case cases[] = {
        {"C-peptide (pmol/l)", std::nullopt, pmol, ""},
        {"C-peptide", pmol, pmol, ""},
        {"C-peptide (pmol/l)", pmol, pmol, ""},
        {"C-peptide (pmol/l)", Unit::First, Unit::First,
         "the column 'C-peptide (pmol/l)' is in pmol/l, but --hormone-unit says nmol/l"},
        {"C-peptide (nmol/l)", pmol, Unit::First,
         "the column 'C-peptide (nmol/l)' is in nmol/l, but --hormone-unit says pmol/l"},
    };
    for (const Case& c : cases) {
        const ColumnUnitChoice chosen = ChooseColumnUnit(rule, c.given, c.header, "--hormone-unit");
        EXPECT_EQ(chosen.refusal, c.refusal) << c.header;
        EXPECT_EQ(chosen.unit, c.unit) << c.header;
    }
    // The scaled unit shows its fixed divisor, and the 0.333 passed along must not appear in the
    // text.
    EXPECT_EQ(ConversionText({&rule, pmol, 0.333}), "C-peptide: pmol/l \u00f7 1000 \u2192 nmol/l");
    EXPECT_EQ(ConversionText({&rule, Unit::Second, 0.331}), "C-peptide: ng/ml \u00d7 0.331 \u2192 nmol/l");
    // A column already in the first unit has nothing to convert, so its text is empty.
    EXPECT_EQ(ConversionText({&rule, Unit::First, 0.331}), "");
}

// The numbers are appended to one string with blanks between them, so the single comparison at the
// end also shows that each call adds to the text and does not replace it.
TEST(CellRules, ResultsShowOneDecimal) {
    std::string out;
    AppendOneDecimal(out, 102.8, '.');
    out += ' ';
    // 100 / 89.2 is about 1.121, which gives "1,1" with the comma asked for.
    AppendOneDecimal(out, 100 / 89.2, ',');
    out += ' ';
    AppendOneDecimal(out, 100 / 80.0, '.');  // IR of %S 80: halves away from zero
    out += ' ';
    AppendOneDecimal(out, 0.15, '.');  // 0.1499999... as a double, 0.15 to a reader
    out += ' ';
    // A small negative value rounds to zero and must lose its sign: "0.0", not "-0.0".
    AppendOneDecimal(out, -0.01, '.');
    out += ' ';
    // Rounding carries through the nines into a new digit, so 99.96 becomes "100.0".
    AppendOneDecimal(out, 99.96, '.');
    out += ' ';
    // The number of decimals is an argument here, so two places are covered as well as one.
    AppendFixed(out, 0.455, 2, '.');
    EXPECT_EQ(out, "102.8 1,1 1.3 0.2 0.0 100.0 0.46");
}

}  // namespace
}  // namespace vemra::rules
