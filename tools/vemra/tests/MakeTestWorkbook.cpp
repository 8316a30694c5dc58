// Writes the test's .xlsx workbook with the writer library as other
// programs use it (strings shared, not streamed): a notes sheet first, then
// the lab's sheet with a merged title, a blank row, the header in bold in row 3, a
// date column in a format of its own and a formula with its result.
#include <xlsxwriter.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-test-workbook OUT.xlsx\n");
        return 2;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
    worksheet_write_string(notes, 0, 0, "Samples taken fasting", nullptr);
    lxw_worksheet* lab = workbook_add_worksheet(book, "Lab 2024");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* title = workbook_add_format(book);
    format_set_bold(title);
    worksheet_merge_range(lab, 0, 0, 0, 3, "Fasting samples, visit 1", title);
    const char* header[] = {"ID", "Visit", "FPG", "Fasting insulin"};
    // A header in bold: its cells carry a format as well as their shared strings.
    for (int k = 0; k < 4; ++k) worksheet_write_string(lab, 2, k, header[k], title);
    struct Sample {
        const char* id;
        int day;
        double glucose;
        double insulin;
    };
    const Sample samples[] = {{"007", 1, 5.0, 60}, {"008", 2, 7.5, 95}};
    lxw_row_t row = 3;
    for (const Sample& sample : samples) {
        lxw_datetime visit = {2024, 5, sample.day, 0, 0, 0};
        worksheet_write_string(lab, row, 0, sample.id, nullptr);
        worksheet_write_datetime(lab, row, 1, &visit, date);
        worksheet_write_number(lab, row, 2, sample.glucose, nullptr);
        worksheet_write_number(lab, row, 3, sample.insulin, nullptr);
        ++row;
    }
    lxw_datetime visit = {2024, 5, 3, 0, 0, 0};
    worksheet_write_string(lab, row, 0, "009", nullptr);
    worksheet_write_datetime(lab, row, 1, &visit, date);
    worksheet_write_formula_num(lab, row, 2, "=C4+0.2", nullptr, 5.2);
    worksheet_write_string(lab, row, 3, "7O", nullptr);  // a typed letter O
    ++row;
    worksheet_write_string(lab, row, 0, "010", nullptr);
    worksheet_write_datetime(lab, row, 1, &visit, date);
    worksheet_write_string(lab, row, 2, " 5,2 ", nullptr);
    worksheet_write_number(lab, row, 3, 60, nullptr);
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
