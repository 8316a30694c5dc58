// The CSV reader and the row rules on their own: what spreadsheets write, and
// how a cell becomes a value or a status.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchRules.h"
#include "Csv.h"

namespace vemra {
namespace {

using csv::CsvError;
using csv::RecordBlock;

// All records of a text, each as its decoded fields.
struct Parsed {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> raw;
    char delimiter;
    bool bom;
    std::string lineEnd;
};

Parsed Parse(const std::string& text, char delimiter = 0) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(pipeEnds[1]);
    csv::Reader reader(pipeEnds[0], delimiter);
    RecordBlock block;
    Parsed parsed;
    try {
        while (reader.Next(block)) {
        }
    } catch (...) {
        close(pipeEnds[0]);
        throw;
    }
    close(pipeEnds[0]);
    std::string scratch;
    for (std::size_t r = 0; r < block.records.size(); ++r) {
        parsed.rows.emplace_back();
        for (std::size_t f = 0; f < block.FieldCount(r); ++f)
            parsed.rows.back().emplace_back(block.Field(r, f, scratch));
        parsed.raw.emplace_back(block.RawRecord(r));
    }
    parsed.delimiter = reader.Delimiter();
    parsed.bom = reader.HadByteOrderMark();
    parsed.lineEnd = reader.LineEnd();
    return parsed;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvReader, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
        char delimiter;
        const char* lineEnd;
    };
    const Case cases[] = {
        {"plain LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, ',', "\n"},
        {"CRLF, no final line end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, ',', "\r\n"},
        {"quoted delimiter, quote and line break",
         "a,b\n\"x, \"\"y\"\"\r\nz\",2\n",
         {{"a", "b"}, {"x, \"y\"\r\nz", "2"}},
         ',',
         "\n"},
        {"semicolons with decimal commas", "id;glucose\n1;5,2\n", {{"id", "glucose"}, {"1", "5,2"}}, ';', "\n"},
        {"tab", "a\tb\n1\t2\n", {{"a", "b"}, {"1", "2"}}, '\t', "\n"},
        {"empty cells and a short row", "a,b,c\n,,\n1\n", {{"a", "b", "c"}, {"", "", ""}, {"1"}}, ',', "\n"},
        {"blank line in the middle is a row", "a\n\n1\n", {{"a"}, {""}, {"1"}}, ',', "\n"},
        {"lone CR ends a record", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}, ',', "\n"},
        {"quote inside an unquoted field stays", "a\n5\"\n", {{"a"}, {"5\""}}, ',', "\n"},
        {"semicolon in a quoted header does not count", "\"a;b\",c\n1,2\n", {{"a;b", "c"}, {"1", "2"}}, ',', "\n"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(parsed.rows, c.rows) << c.name;
        EXPECT_EQ(parsed.delimiter, c.delimiter) << c.name;
        EXPECT_EQ(parsed.lineEnd, c.lineEnd) << c.name;
    }
}

TEST(CsvReader, TakesOffTheByteOrderMarkAndKeepsRawBytes) {
    const Parsed parsed = Parse("\xEF\xBB\xBFglucose;insulin\r\n\"5,0\";60\r\n");
    EXPECT_TRUE(parsed.bom);
    EXPECT_EQ(parsed.rows[0][0], "glucose");
    EXPECT_EQ(parsed.raw[1], "\"5,0\";60");
    EXPECT_EQ(parsed.rows[1][0], "5,0");
}

TEST(CsvReader, RefusesBrokenQuotingNamingTheLine) {
    struct Case {
        std::string text;
        std::uint64_t line;
    };
    const Case cases[] = {
        {"a,b\n1,2\n3,\"open\n4,5\n", 3},  // unterminated: the line where the quote opens
        {"a,b\n1,\"x\"y\n", 2},            // text after a closing quote
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const CsvError& error) {
            EXPECT_EQ(error.line, c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find("line " + std::to_string(c.line) + ":"), std::string::npos);
        }
    }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    std::string out;
    csv::AppendField(out, "ok", ',');
    out += '|';
    csv::AppendField(out, "row has 5 fields, the header 4", ',');
    out += '|';
    csv::AppendField(out, "102,8", ';');
    out += '|';
    csv::AppendField(out, "say \"hi\"", ';');
    EXPECT_EQ(out, "ok|\"row has 5 fields, the header 4\"|102,8|\"say \"\"hi\"\"\"");
}

TEST(RowRules, CellsBecomeValuesOrTheCalculatorsStatus) {
    using batch::Quantity;
    const batch::ColumnUnit glucoseMmol{&batch::RuleFor(Quantity::Glucose), 0, 0.0555};
    const batch::ColumnUnit glucoseMg{&batch::RuleFor(Quantity::Glucose), 1, 0.0555};
    const batch::ColumnUnit insulinPmol{&batch::RuleFor(Quantity::Insulin), 0, 6.945};
    const batch::ColumnUnit insulinMicro{&batch::RuleFor(Quantity::Insulin), 1, 6.945};
    const batch::ColumnUnit specificMicro{&batch::RuleFor(Quantity::SpecificInsulin), 1, 6.85};
    const batch::ColumnUnit cPeptide{&batch::RuleFor(Quantity::CPeptide), 0, 0.333};
    const batch::ColumnUnit cPeptideNg{&batch::RuleFor(Quantity::CPeptide), 1, 0.333};
    struct Case {
        const char* cell;
        const batch::ColumnUnit* column;
        char decimal;
        double value;  // when no problem
        const char* problem;
    };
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
        {"450.5", &glucoseMg, '.', 0, "glucose out of range 54.1-450.5 mg/dl"},
        {"54.1", &glucoseMg, '.', 54.1 * 0.0555, ""},
        {"57.6", &insulinMicro, '.', 0, "insulin out of range 2.9-57.6 µU/ml"},
        {"57,5", &insulinMicro, ',', 57.5 * 6.945, ""},
        {"2.9", &specificMicro, '.', 0, "specific insulin out of range 2.9-43.8 µU/ml"},
        {"0.6", &cPeptideNg, '.', 0, "C-peptide out of range 0.6-10.5 ng/ml"},
        {"0.2", &cPeptide, '.', 0.2, ""},
        {"3,6", &cPeptide, ',', 0, "C-peptide out of range 0,2-3,5 nmol/l"},
    };
    for (const Case& c : cases) {
        const batch::CellCheck check = batch::CheckCell(c.cell, *c.column, c.decimal, true);
        EXPECT_EQ(check.problem, c.problem) << c.cell;
        if (!*c.problem) {
            ASSERT_TRUE(check.firstUnitValue) << c.cell;
            EXPECT_DOUBLE_EQ(*check.firstUnitValue, c.value) << c.cell;
        }
    }
    // Outside the accepted ranges when asked: the value goes to the engine.
    EXPECT_EQ(batch::CheckCell("2.0", glucoseMmol, '.', false).firstUnitValue, 2.0);
}

TEST(RowRules, ResultsShowOneDecimal) {
    std::string out;
    batch::AppendOneDecimal(out, 102.8, '.');
    out += ' ';
    batch::AppendOneDecimal(out, 100 / 89.2, ',');
    out += ' ';
    batch::AppendOneDecimal(out, 100 / 80.0, '.');  // IR of %S 80: halves away from zero
    out += ' ';
    batch::AppendOneDecimal(out, 0.15, '.');  // 0.1499999... as a double, 0.15 to a reader
    out += ' ';
    batch::AppendOneDecimal(out, -0.01, '.');
    out += ' ';
    batch::AppendOneDecimal(out, 99.96, '.');
    out += ' ';
    batch::AppendFixed(out, 0.455, 2, '.');
    EXPECT_EQ(out, "102.8 1,1 1.3 0.2 0.0 100.0 0.46");
}

TEST(RowRules, CachedResultsEqualFreshOnes) {
    batch::ForwardCache cache;
    EngineState state{};
    for (int pass = 0; pass < 2; ++pass) {
        const batch::ForwardOutcome outcome = cache.Calculate(state, 5.0, 60, HormoneKind::Insulin);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.percentB, 102.8);
        EXPECT_EQ(outcome.percentS, 89.2);
        const batch::ForwardOutcome other = cache.Calculate(state, 5.0, 60, HormoneKind::SpecificInsulin);
        double b, s;
        EXPECT_EQ(other.code, CalcForward(5.0, 60, HormoneKind::SpecificInsulin, b, s));
        EXPECT_EQ(other.percentB, b);
    }
    EXPECT_EQ(cache.Hits(), 2u);
}

}  // namespace
}  // namespace vemra
