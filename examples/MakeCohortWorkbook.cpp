// Writes the sample workbook from the sample CSV cohort, as a lab keeps a
// cohort in a workbook: the sheet "Cohort" holds the CSV's rows (a field
// that is a number as a number cell, any other as text, an empty one
// empty), one glucose entered as a formula with its saved result, then
// rows whose lab values lie outside the assays' measuring ranges; a
// second sheet "Notes" says what the columns hold. Strings are shared, as
// spreadsheet programs write them, and the document's date is fixed, so
// that the same CSV gives the same workbook.
//
//   make-cohort-workbook COHORT.csv OUT.xlsx
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr time_t DocumentDate = 1767225600;  // 2026-01-01 00:00 UTC

// A glucose entered as the lab's mg/dl reading converted in the sheet and
// rounded to one decimal; its saved result is the CSV's value, which the
// reading must give.
struct FormulaCell {
    std::string_view patient, column, formula;
    double milligramsPerDecilitre;
};
constexpr double GlucoseFactor = 0.0555;
constexpr FormulaCell Formula{"P009", "Glucose (mmol/l)", "=ROUND(97.3*0.0555,1)", 97.3};

// Rows after the CSV's: values reported as below or above the assay's range.
constexpr const char* CensoredRows[][6] = {
    {"P041", "F", "45", "6.1", "<20", "0.9"},
    {"P042", "M", "51", "8.2", "HI", "3.1"},
    {"P043", "F", "62", "5.9", "> 400", "1.2"},
    {"P044", "M", "39", "7.0", "88", "<LOD"},
};

constexpr const char* Notes[] = {
    "A made-up cohort, the rows of cohort.csv beside this file, with four more.",
    "Glucose in mmol/l, insulin in pmol/l, C-peptide in nmol/l: the units are in the headers.",
    "P009's glucose is a formula: the lab's 97.3 mg/dl converted and rounded.",
    "P041 to P044 have values outside the assays' measuring ranges: <20, HI, > 400, <LOD.",
};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ',')
            fields.emplace_back();
        else if (c != '\r')
            fields.back().push_back(c);
    }
    return fields;
}

bool IsNumber(const std::string& field, double& value) {
    if (field.empty()) return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return *end == '\0';
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make-cohort-workbook: %s\n", message.c_str());
    std::exit(1);
}

void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) Fail(lxw_strerror(error));
}

void WriteField(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& field, lxw_format* format) {
    double value = 0;
    if (IsNumber(field, value))
        Check(worksheet_write_number(sheet, row, col, value, nullptr));
    else if (!field.empty())
        Check(worksheet_write_string(sheet, row, col, field.c_str(), format));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-cohort-workbook COHORT.csv OUT.xlsx\n");
        return 2;
    }
    std::ifstream csv(argv[1]);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(csv, line);)
        if (!line.empty()) rows.push_back(Fields(line));
    if (rows.empty()) Fail(std::string("no rows in ") + argv[1]);
    for (const auto& censored : CensoredRows) rows.emplace_back(std::begin(censored), std::end(censored));

    lxw_workbook* book = workbook_new(argv[2]);
    if (!book) Fail(std::string("cannot create ") + argv[2]);
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>("A made-up cohort");
    properties.created = DocumentDate;
    Check(workbook_set_properties(book, &properties));
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Cohort");
    lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    const std::vector<std::string>& header = rows[0];
    std::size_t formulaColumn = header.size();
    for (std::size_t c = 0; c < header.size(); ++c)
        if (header[c] == Formula.column) formulaColumn = c;
    if (formulaColumn == header.size()) Fail("no column " + std::string(Formula.column));
    bool formulaWritten = false;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            double value = 0;
            if (r > 0 && c == formulaColumn && rows[r][0] == Formula.patient) {
                if (!IsNumber(rows[r][c], value) ||
                    std::abs(std::round(Formula.milligramsPerDecilitre * GlucoseFactor * 10) / 10 - value) > 1e-9)
                    Fail("the formula does not give " + std::string(Formula.patient) + "'s " + rows[r][c]);
                Check(
                    worksheet_write_formula_num(sheet, row, col, std::string(Formula.formula).c_str(), nullptr, value));
                formulaWritten = true;
            } else {
                WriteField(sheet, row, col, rows[r][c], r == 0 ? bold : nullptr);
            }
        }
    if (!formulaWritten) Fail("no row " + std::string(Formula.patient));
    constexpr double IdWidth = 10, ValueWidth = 18;
    Check(worksheet_set_column(sheet, 0, 2, IdWidth, nullptr));
    Check(worksheet_set_column(sheet, 3, static_cast<lxw_col_t>(header.size() - 1), ValueWidth, nullptr));
    worksheet_freeze_panes(sheet, 1, 0);
    for (std::size_t k = 0; k < std::size(Notes); ++k)
        Check(worksheet_write_string(notes, static_cast<lxw_row_t>(k), 0, Notes[k], nullptr));
    Check(workbook_close(book));
    return 0;
}
