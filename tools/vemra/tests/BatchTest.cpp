// `vemra batch` as a researcher runs it: files in, files out, exit statuses.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "RunProgram.h"
#include "engine/Engine.h"
#include "engine/rules/CellRules.h"

namespace vemra {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::RunProgram;
using test::Streams;

// Gives the bytes untouched, which the checks of CRLF, byte-order marks and UTF-16 need. A file
// that is missing gives an empty text, so an output never written shows up as a mismatch in the
// comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces earlier contents. The stream is a temporary that closes at the end of the statement, so
// the file is complete before the tool is started on it.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every test works in a folder of its own; the tool's output goes there too.
class Batch : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/vemra-batch-test-XXXXXX";
        dir_ = mkdtemp(name);
    }
    // Removes links themselves without following them, so a test's link to a file outside the
    // folder does that file no harm.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // The tool run in the test's folder, `input` its standard input.
    ProgramRun Vemra(const std::string& args, const std::string& input = "") {
        // The arguments pass through a shell as they are: a test can use quotes or "$(printf ...)"
        // to make odd bytes, and must quote what the shell would split. Running inside the folder
        // lets messages name files as typed, such as 'in.csv'. Output and errors come back apart.
        return RunProgram("cd '" + dir_.string() + "' && " VEMRA_BINARY " " + args, Streams::ErrorsApart, input);
    }

    // The same with only the given variables in its environment.
    ProgramRun VemraIn(const std::string& environment, const std::string& args) {
        // env -i drops the caller's LANG, LC_ALL and the like, so the language depends on the
        // given variables alone. An empty `environment` is allowed and leaves none set.
        return RunProgram("cd '" + dir_.string() + "' && env -i " + environment + " " VEMRA_BINARY " " + args,
                          Streams::ErrorsApart);
    }

    fs::path dir_;
};

// Splits at each `end`. A closing line end adds no empty line, while an empty line in the middle
// is kept: "a\nb\n" gives two lines, "a\n\nb" three. It knows nothing of quoting, so a quoted line
// break would split a record.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The output has to keep the input's whole style: byte-order mark, semicolons, CRLF, quoting and
// the decimal comma, which the new columns take up as well ("102,8").
TEST_F(Batch, SpreadsheetExportKeepsEveryRowAndColumn) {
    // As a spreadsheet with a decimal comma saves it: BOM, semicolons, CRLF,
    // quoted fields holding the delimiter, quotes and a line break.
    const std::string input =
        "\xEF\xBB\xBFParticipant;Glucose (mmol/l);Insulin;Note\r\n"
        "P1;5,0;60;\"fasting; \"\"early\"\"\r\nsecond line\"\r\n"
        "P2;;60;\r\n"
        "P3;5,0\r\n"
        "P4;7,5;abc;x\r\n";
    WriteFile(Path("cohort.csv"), input);
    const ProgramRun run = Vemra("batch cohort.csv -o out.csv --hormone insulin");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    // P3 has two of the four fields. It is first filled up to the header's width, then gets its
    // results, which makes six semicolons after "5,0": two lead to the empty Insulin and Note, the
    // other four to %B, %S, IR and the status.
    EXPECT_EQ(ReadFile(Path("out.csv")),
              "\xEF\xBB\xBFParticipant;Glucose (mmol/l);Insulin;Note;%B;%S;IR;status\r\n"
              "P1;5,0;60;\"fasting; \"\"early\"\"\r\nsecond line\";102,8;89,2;1,1;ok\r\n"
              "P2;;60;;;;;glucose missing\r\n"
              "P3;5,0;;;;;;insulin missing\r\n"
              "P4;7,5;abc;x;;;;insulin not a number\r\n");
    // Four records although the text has six lines: the header is not counted, and P1 runs over
    // two lines because of its quoted line break.
    EXPECT_NE(run.errors.find("4 rows"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("1  ok"), std::string::npos) << run.errors;
}

// Without a file name batch reads standard input and writes standard output. Each row has one
// fault, or none, so each status has a single cause.
TEST_F(Batch, StatusTextsSayWhyARowHasNoResult) {
    const std::string input =
        "glucose,insulin\n"
        "5.0,60\n"
        "2.9,60\n"
        "5.0,401\n"
        "x,60\n"
        ",60\n"
        "5.0,60,extra\n"
        "5.0,60,,\n";
    const ProgramRun run = Vemra("batch", input);
    ASSERT_EQ(run.status, 0) << run.errors;
    // A row longer than the header keeps its surplus after the status, so the results stay under
    // their headings. A surplus field with text makes the row doubtful and it gets no result;
    // empty ones do not. The status with a comma in it has to be quoted.
    const std::vector<std::string> expected = {
        "glucose,insulin,%B,%S,IR,status",
        "5.0,60,102.8,89.2,1.1,ok",
        "2.9,60,,,,glucose out of range 3-25 mmol/l",
        "5.0,401,,,,insulin out of range 20-400 pmol/l",
        "x,60,,,,glucose not a number",
        ",60,,,,glucose missing",
        "5.0,60,,,,\"row has 3 fields, the header 2\",extra",
        "5.0,60,102.8,89.2,1.1,ok,,",  // empty fields past the header are kept too
    };
    EXPECT_EQ(Lines(run.output), expected);
}

// A lab's value outside its measuring range is neither a number nor a typing
// error; the summary counts it apart, per group, and the run names the
// conversions it applied.
// The statuses in the output are data that scripts match: English in any
// environment, in the language --lang names. Messages follow the
// environment; the results keep the point whatever the language.
TEST_F(Batch, StatusesInTheFileAreEnglishUnlessTheLangOptionNamesALanguage) {
    // One good row, then one for each kind of status: out of range, not a number, below the
    // measuring range, missing. The good row comes first so that `head` can serve both languages.
    WriteFile(Path("in.csv"), "Glucose (mmol/l),Insulin (pmol/l)\n5.0,60\n2,60\nabc,60\n5,<20\n,60\n");
    const std::string head = "Glucose (mmol/l),Insulin (pmol/l),%B,%S,IR,status\n5.0,60,102.8,89.2,1.1,ok\n";

    // With German from the environment alone the statuses in the file stay English, while the
    // report on standard error is in German.
    const ProgramRun environment = VemraIn("LANG=de_DE.UTF-8", "batch in.csv -o out.csv --no-progress");
    ASSERT_EQ(environment.status, 0) << environment.errors;
    EXPECT_EQ(ReadFile(Path("out.csv")), head +
                                             "2,60,,,,glucose out of range 3-25 mmol/l\n"
                                             "abc,60,,,,glucose not a number\n"
                                             "5,<20,,,,insulin below the measuring range (<20)\n"
                                             ",60,,,,glucose missing\n");
    EXPECT_EQ(Lines(environment.errors).at(0).find("vemra batch: 5 Zeilen in "), 0u) << environment.errors;

    // The option beats the French environment, and now the statuses in the file change language
    // too.
    const ProgramRun german = VemraIn("LANG=fr_FR.UTF-8", "--lang de batch in.csv -o out.csv --no-progress");
    ASSERT_EQ(german.status, 0) << german.errors;
    EXPECT_EQ(ReadFile(Path("out.csv")), head +
                                             "2,60,,,,Glukose außerhalb des Bereichs 3-25 mmol/l\n"
                                             "abc,60,,,,Glukose: keine Zahl\n"
                                             "5,<20,,,,Insulin unterhalb des Messbereichs (<20)\n"
                                             ",60,,,,Glukose fehlt\n");
    // The counts on standard error carry the same translated status as the file, so the two can be
    // matched by eye or by a script.
    EXPECT_NE(german.errors.find("\n           1  Glukose fehlt\n"), std::string::npos) << german.errors;

    const ProgramRun arabic = VemraIn("", "--lang ar batch in.csv --no-progress");
    EXPECT_EQ(Lines(arabic.output).at(2),
              "2,60,,,,الجلوكوز خارج النطاق \u20663\u2069-\u206625\u2069 \u2066mmol/l\u2069");

    // A refusal of the options or of the header is a message: the environment's language.
    const ProgramRun refused = VemraIn("LANG=es_ES.UTF-8", "batch in.csv --jobs 0");
    EXPECT_EQ(refused.status, 2);
    // Compared whole, not searched: the refusal must be one line with nothing before or after it.
    EXPECT_EQ(refused.errors, "vemra: --jobs admite un número entero de 1 a 1024, no '0' (véase vemra --help)\n");
    // "mmol/mol" has the form of a unit but is none for glucose, so the header is refused and no
    // row is read in a guessed unit.
    WriteFile(Path("other.csv"), "Glucose (mmol/mol),Insulin\n5,60\n");
    const ProgramRun header = VemraIn("LANG=fr_FR.UTF-8", "batch other.csv");
    EXPECT_EQ(header.status, 2);
    EXPECT_NE(
        header.errors.find("vemra: la colonne 'Glucose (mmol/mol)' nomme l'unité 'mmol/mol', qui n'est pas une unité "
                           "de glucose (acceptées : mmol/l, mg/dl)"),
        std::string::npos)
        << header.errors;
}

// Follows censored cells through three places: the row's status, the counts of each group and the
// report of conversions. Group F has two good rows, M one and the blank group none, so the
// statistics are tried on two values, one and zero.
TEST_F(Batch, CensoredValuesAndTheSummaryForThePaper) {
    const std::string input =
        "id;sex;Glucose (mg/dl);Insulin (uU/ml)\n"
        "1;F;90;8\n"
        "2;M;100;10\n"
        "3;F;95;< 3\n"
        "4;M;110;hi\n"
        "5;F;abc;8\n"
        "6;F;85;7\n"
        "7;;85;ND\n";
    // A factor of 6 instead of the usual 6.945: the first row's 8 µU/ml becomes 48 pmol/l. The
    // option --group alone is enough to get the summary.
    const ProgramRun run = Vemra("batch --group sex --insulin-conv 6 --no-progress", input);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> output = Lines(run.output);
    ASSERT_EQ(output.size(), 8u);
    // No input cell has a decimal mark, and the results still come with a decimal comma, the form
    // that goes with a semicolon as delimiter.
    EXPECT_EQ(output[1], "1;F;90;8;88,6;111,2;0,9;ok");
    // The cell is copied as typed, "< 3" or "hi", while the status uses one spelling, "<3" and
    // "HI", so that differently typed cells are counted together.
    EXPECT_EQ(output[3], "3;F;95;< 3;;;;insulin below the measuring range (<3)");
    EXPECT_EQ(output[4], "4;M;110;hi;;;;insulin above the measuring range (HI)");
    EXPECT_EQ(output[5], "5;F;abc;8;;;;glucose not a number");
    EXPECT_EQ(output[7], "7;;85;ND;;;;insulin not detected (ND)");
    const std::vector<std::string> errors = Lines(run.errors);
    ASSERT_GE(errors.size(), 1u);
    // The factor in the report is the one applied, here 6, so a reader of the log can redo the
    // conversion.
    EXPECT_NE(
        errors[0].find("; glucose: mg/dl \u00d7 0.0555 \u2192 mmol/l; insulin: \u00b5U/ml \u00d7 6 \u2192 pmol/l"),
        std::string::npos)
        << errors[0];
    const std::string summary = run.errors.substr(run.errors.find("summary of the rows"));
    const std::string header = "             n    median             Q1-Q3       min       max";
    // For F the two values of %B are 88.6 and 90.9. Interpolation gives Q1 = 88.6 + 0.25 × 2.3 =
    // 89.175 and Q3 = 90.325, with the median at 89.75. A single value is its own quartile, and a
    // group without good rows shows dashes. The groups follow the order first seen: F, M, blank.
    EXPECT_EQ(Lines(summary), (std::vector<std::string>{
                                  "summary of the rows with status ok; quartiles by linear interpolation between "
                                  "order statistics (the default of R and numpy)",
                                  "sex = F",
                                  header,
                                  "%B           2     89,75     89,175-90,325      88,6      90,9",
                                  "%S           2     120,0       115,6-124,4     111,2     128,8",
                                  "IR           2      0,85       0,825-0,875       0,8       0,9",
                                  "             1  insulin below the measuring range (<3)",
                                  "             1  glucose not a number",
                                  "sex = M",
                                  header,
                                  "%B           1      83,6         83,6-83,6      83,6      83,6",
                                  "%S           1      86,9         86,9-86,9      86,9      86,9",
                                  "IR           1       1,2           1,2-1,2       1,2       1,2",
                                  "             1  insulin above the measuring range (HI)",
                                  "sex = (blank)",
                                  header,
                                  "%B           0         -                 -         -         -",
                                  "%S           0         -                 -         -         -",
                                  "IR           0         -                 -         -         -",
                                  "             1  insulin not detected (ND)",
                              }));
    // --summary and --group need the results of forward rows, and a group column the header has.
    EXPECT_EQ(Vemra("batch --reverse --summary", "%B,%S\n100,100\n").status, 2);
    // Whether the column exists shows only once the header has been read, yet a missing one still
    // counts as a usage error.
    const ProgramRun noColumn = Vemra("batch --group visit", "glucose,insulin\n5,60\n");
    EXPECT_EQ(noColumn.status, 2);
    EXPECT_NE(noColumn.errors.find("no column 'visit'"), std::string::npos) << noColumn.errors;
}

TEST_F(Batch, EngineFailuresAndOtherUnitsAndKinds) {
    struct Case {
        const char* args;
        const char* input;
        const char* wantedLine2;
    };
    // With --any-range a value such as 25.2, just above the accepted 25, goes to the engine, and
    // the status then carries the engine's code. Among the factors, 10 × 6 = 60 pmol/l must give
    // the same digits as an insulin of 60; 20.835 and 0.111 are the ends of their accepted spans
    // and must still be taken.
    const Case cases[] = {
        // Outside the accepted ranges on request; the engine's own code when it refuses.
        {"batch --any-range", "glucose,insulin\n25.2,60\n", "25.2,60,,,,no solution (code -7)"},
        {"batch --any-range", "glucose,insulin\n0,60\n", "0,60,,,,no solution (code -6)"},
        // Second units, from the header or from the options.
        {"batch", "Glucose (mg/dl),Insulin (µU/ml)\n90.09,8.639\n", nullptr},
        {"batch --glucose-unit mg/dl --hormone-unit uU/ml", "glucose,insulin\n90.09,8.639\n", nullptr},
        {"batch --hormone c-peptide", "glucose,C-peptide\n4.9,0.46\n", "4.9,0.46,99.8,99.4,1.0,ok"},
        {"batch --hormone specific-insulin --hormone-column SI", "glucose,SI\n8.6,79.3\n", "8.6,79.3,50.2,50.0,2.0,ok"},
        {"batch --reverse", "%B,%S\n100,100\n", "100,100,4.9,53.8,46.9,0.46,ok"},
        {"batch --reverse", "%B,%S\n-1,100\n", "-1,100,,,,,no solution (code -6)"},
        // Factors of a laboratory, and at the ends of their spans.
        {"batch --insulin-conv 6 --hormone-unit uU/ml", "glucose,insulin\n5,10\n", "5,10,102.8,89.2,1.1,ok"},
        {"batch --insulin-conv 20.835 --hormone-unit uU/ml", "glucose,insulin\n5,10\n", "5,10,239.8,26.7,3.7,ok"},
        {"batch --hormone c-peptide --c-peptide-conv 0.111 --hormone-unit ng/ml", "glucose,C-peptide\n5,5\n",
         "5,5,109.1,81.9,1.2,ok"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Vemra(c.args, c.input);
        ASSERT_EQ(run.status, 0) << c.args << run.errors;
        const std::vector<std::string> lines = Lines(run.output);
        // The header and one row; a second row or a stray message on standard output would shift
        // the line compared below.
        ASSERT_EQ(lines.size(), 2u) << c.args;
        if (c.wantedLine2) {
            EXPECT_EQ(lines[1], c.wantedLine2) << c.args;
        } else {
            // 90.09 mg/dl x 0.0555 = 5.0 mmol/l; 8.639 µU/ml x 6.945 = 60.0 pmol/l.
            double b, s;
            // The products go in unrounded, as 4.999995 and 59.997855. That matters at one
            // decimal: an insulin of exactly 60 gives %S 89.2 in these tests, while 8.639 µU/ml
            // gives 89.3.
            ASSERT_EQ(CalcForward(90.09 * 0.0555, 8.639 * 6.945, HormoneKind::Insulin, b, s), 0);
            char wanted[64];
            // The commas at both ends make the values match as whole fields, so 102.8 cannot pass
            // as part of 1102.8 or 102.85.
            std::snprintf(wanted, sizeof wanted, ",%.1f,%.1f,", b, s);
            EXPECT_NE(lines[1].find(wanted), std::string::npos) << c.args << " " << lines[1];
        }
    }
}

// A refused input or option must end in the same way each time: status 2, one line that names the
// cause, no output file and no partial one.
TEST_F(Batch, UnreadableInputStopsWithStatusTwoAndLeavesNoFile) {
    struct Case {
        const char* args;
        // Null where in.csv shall not exist, because the case names another input; an empty text,
        // by contrast, makes an empty file.
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"batch in.csv -o out.csv", "glucose,insulin\n5,60\n5,\"60\n", "in.csv, line 3: a quoted field is not closed"},
        {"batch in.csv -o out.csv", "glucose,insulin\n5,\"60\"x\n", "in.csv, line 2: text after the closing quote"},
        {"batch in.csv -o out.csv", "gluc,insulin\n5,60\n", "line 1: the header has no glucose column"},
        {"batch in.csv -o out.csv --glucose-column FPG", "glucose,insulin\n5,60\n",
         "line 1: the header has no column 'FPG'"},
        {"batch in.csv -o out.csv", "glucose,insulin,Glucose\n5,60,5\n", "glucose column more than once"},
        {"batch in.csv -o out.csv", "", "the input is empty"},
        {"batch missing.csv -o out.csv", nullptr, "cannot open 'missing.csv'"},
        {"batch in.csv -o out.csv --glucose-unit mmol/l", "Glucose (mg/dl),insulin\n90,60\n", "is in mg/dl"},
        {"batch in.csv -o out.csv --hormone c-peptide", "glucose,C-peptide (mmol/l)\n5,500\n",
         "names the unit 'mmol/l', which is not a unit of C-peptide (accepted: nmol/l, ng/ml, pmol/l, \u00b5g/l"},
        {"batch in.csv -o out.csv --hormone-column glucose", "glucose,insulin\n5,60\n", "cannot be the same column"},
        {"batch in.csv -o out.csv --hormone glucagon", "glucose,insulin\n5,60\n", "unknown hormone"},
        {"batch in.csv -o out.csv --insulin-conv 0", "glucose,insulin\n5,60\n",
         "--insulin-conv: The conversion factor for insulin must be a number from 2.315 to 20.835 (pmol/l per "
         "\u00b5U/ml); the usual value is 6.945"},
        {"batch in.csv -o out.csv --insulin-conv 5e-324", "glucose,insulin\n5,60\n",
         "--insulin-conv: The conversion factor for insulin must be a number from 2.315"},
        {"batch in.csv -o out.csv --insulin-conv 0.144", "glucose,insulin\n5,60\n",
         "--insulin-conv: The conversion factor for insulin must be a number from 2.315"},
        {"batch in.csv -o out.csv --insulin-conv 20.836", "glucose,insulin\n5,60\n",
         "--insulin-conv: The conversion factor for insulin must be a number from 2.315"},
        {"batch in.csv -o out.csv --specific-insulin-conv 1e308", "glucose,insulin\n5,60\n",
         "--specific-insulin-conv: The conversion factor for specific insulin must be a number from 2.28 to 20.55"},
        {"batch in.csv -o out.csv --specific-insulin-conv 2.279", "glucose,insulin\n5,60\n",
         "--specific-insulin-conv: The conversion factor for specific insulin must be a number from 2.28 to 20.55"},
        {"batch in.csv -o out.csv --c-peptide-conv=-0.333", "glucose,insulin\n5,60\n",
         "--c-peptide-conv: The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per "
         "ng/ml); the usual value is 0.333"},
        {"batch in.csv -o out.csv --c-peptide-conv 3.003", "glucose,insulin\n5,60\n",
         "--c-peptide-conv: The conversion factor for C-peptide must be a number from 0.111 to 0.999"},
        {"batch in.csv -o out.csv --plot cohort.pdf", "glucose,insulin\n5,60\n", ".svg or .png"},
        {"batch in.csv -o out.csv --hormone c-peptide --hormone-unit uU/ml", "glucose,C-peptide\n5,0.5\n",
         "not a unit of C-peptide"},
        {"batch in.csv -o out.csv --hormone c-peptide --hormone-unit nmol/l", "glucose,C-peptide (pmol/l)\n5,330\n",
         "is in pmol/l, but --hormone-unit says nmol/l"},
        // A bracketed unit that is none of the quantity's spellings: the column,
        // the unit and the spellings accepted.
        {"batch in.csv -o out.csv", "Patient,Glucose (mmol/l),Insulin (pg/ml)\nP1,5.0,60\n",
         "the column 'Insulin (pg/ml)' names the unit 'pg/ml', which is not a unit of insulin (accepted: pmol/l, "
         "\u00b5U/ml, uU/ml"},
        {"batch in.csv -o out.csv", "Glucose,Insulin (uU/l)\n5.0,60\n", "names the unit 'uU/l'"},
        {"batch in.csv -o out.csv", "Glucose,Insulin [mU/mmol]\n5.0,60\n", "names the unit 'mU/mmol'"},
        {"batch in.csv -o out.csv", "Glucose (mmol/mol),Insulin\n5.0,60\n",
         "names the unit 'mmol/mol', which is not a unit of glucose (accepted: mmol/l, mg/dl)"},
        // An option stands in for an unknown unit, never for a known one it contradicts.
        {"batch in.csv -o out.csv --hormone-unit uU/ml", "Glucose,Insulin (pmol/l)\n5.0,60\n",
         "is in pmol/l, but --hormone-unit says \u00b5U/ml"},
        {"batch folder -o out.csv", nullptr, "folder: cannot read the input: Is a directory"},
    };
    // Opening a folder for reading can succeed on Linux and fail at the first read, hence a
    // message of its own instead of "cannot open".
    fs::create_directory(Path("folder"));
    for (const Case& c : cases) {
        // Removed before each case, so that one without input cannot pick up the file of the case
        // before it.
        fs::remove(Path("in.csv"));
        if (c.input) WriteFile(Path("in.csv"), c.input);
        const ProgramRun run = Vemra(c.args);
        EXPECT_EQ(run.status, 2) << c.args << " " << c.input;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // One line end means one line: no usage text and no second message after the cause.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line: " << run.errors;
        EXPECT_FALSE(fs::exists(Path("out.csv"))) << c.args;
    }
    // The partial name is the one the output has while it is being written. Looked for after all
    // cases, since any of them could have left one.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos)
            << "a partial output file was left behind: " << entry.path();
}

// Many rows through several workers: the order holds and every result is the
// engine's own answer for that row, the one `vemra forward` prints.
TEST_F(Batch, ParallelWorkersKeepRowOrderAndTheEnginesResults) {
    // A fixed seed gives the same rows on each run, so a failure can be repeated. Both spans reach
    // past the accepted 3-25 and 20-400 at either end, which mixes refused rows among the computed
    // ones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> glucose(2.5, 26), insulin(10, 420);
    std::string input = "id,glucose,insulin\n";
    struct Row {
        double g, h;
    };
    std::vector<Row> rows;
    for (int k = 0; k < 3000; ++k) {
        char line[96];
        // Rounded to the digits printed into the file: the engine is then asked about the same
        // number the tool reads, 5.1 and not 5.1234. Without this, results near a rounding edge
        // would differ.
        const Row row{std::round(glucose(rng) * 10) / 10, std::round(insulin(rng))};
        rows.push_back(row);
        std::snprintf(line, sizeof line, "%d,%.1f,%.0f\n", k, row.g, row.h);
        input += line;
    }
    WriteFile(Path("in.csv"), input);
    // One worker gives the plain order; two and five have to give the same output although they
    // finish their shares at different times.
    for (const char* jobs : {"1", "2", "5"}) {
        const ProgramRun run = Vemra(std::string("batch in.csv --jobs ") + jobs);
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::vector<std::string> lines = Lines(run.output);
        ASSERT_EQ(lines.size(), rows.size() + 1) << jobs;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::string& line = lines[k + 1];
            // The comma after the number matters: without it the line of row 10 would pass for row
            // 1.
            ASSERT_TRUE(line.starts_with(std::to_string(k) + ",")) << jobs << ": row " << k << " is " << line;
            const Row& row = rows[k];
            // Repeats the accepted ranges, limits included, because a row outside them gets its
            // status without a result and there is nothing to compare with the engine.
            if (!(row.g >= 3 && row.g <= 25 && row.h >= 20 && row.h <= 400)) {
                EXPECT_NE(line.find("out of range"), std::string::npos) << line;
                continue;
            }
            double b, s;
            // The test calls the engine directly, in its own process, so it compares the tool with
            // the model and not with stored digits.
            const int code = CalcForward(row.g, row.h, HormoneKind::Insulin, b, s);
            char wanted[96];
            if (code == 0) {
                std::string ir;  // shown as the calculator shows it; its rounding is tested on its own
                rules::AppendOneDecimal(ir, 100 / s, '.');
                std::snprintf(wanted, sizeof wanted, ",%.1f,%.1f,%s,ok", b, s, ir.c_str());
            } else
                std::snprintf(wanted, sizeof wanted, ",,,,no solution (code %d)", code);
            // Compared from the end of the line, so the status must be the last field and nothing
            // may follow it.
            ASSERT_TRUE(line.ends_with(wanted)) << jobs << ": " << line << " wanted " << wanted;
        }
    }
    // A sample against the command itself.
    for (std::size_t k = 0; k < rows.size(); k += 150) {
        // Every 150th row, 20 of the 3000, since each one starts a process. Rows outside the
        // ranges are passed over, as forward refuses them by default.
        const Row& row = rows[k];
        if (!(row.g >= 3 && row.g <= 25 && row.h >= 20 && row.h <= 400)) continue;
        char args[96];
        std::snprintf(args, sizeof args, "--json forward %.1f %.0f", row.g, row.h);
        const ProgramRun forward = Vemra(args);
        double b, s;
        const int code = CalcForward(row.g, row.h, HormoneKind::Insulin, b, s);
        // Compares the engine's code alone; the figures themselves were compared row by row above.
        EXPECT_NE(forward.output.find("\"code\":" + std::to_string(code)), std::string::npos) << forward.output;
    }
}

// Three runs over one output: over an existing file, through a link to it, and a failing one. Each
// starts from what the last one left, so their order matters.
TEST_F(Batch, OutputFileReplacesAnOldOneWhole) {
    WriteFile(Path("out.csv"), "old contents\n");
    WriteFile(Path("in.csv"), "glucose,insulin\n5.0,60\n");
    ASSERT_EQ(Vemra("batch in.csv -o out.csv").status, 0);
    // Nothing of the old contents may remain, also where the new text is shorter or longer than
    // the old.
    EXPECT_EQ(ReadFile(Path("out.csv")), "glucose,insulin,%B,%S,IR,status\n5.0,60,102.8,89.2,1.1,ok\n");
    // A link is followed: the file it names is replaced, with its permissions.
    fs::permissions(Path("out.csv"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(Path("out.csv"), Path("link.csv"));
    ASSERT_EQ(Vemra("batch in.csv -o link.csv").status, 0);
    // The link must survive: a new file moved onto the link's own name would cut it off from
    // out.csv, which would keep its old contents.
    EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
    EXPECT_EQ(fs::status(Path("out.csv")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A failed run leaves the earlier file as it was.
    WriteFile(Path("in.csv"), "glucose,insulin\n5.0,\"60\n");
    // The header is in order and the open quote comes in the first row, so the run fails after it
    // has begun to read, when output may already have been started. The earlier file has to
    // outlive that.
    ASSERT_EQ(Vemra("batch in.csv -o out.csv").status, 2);
    EXPECT_EQ(ReadFile(Path("out.csv")), "glucose,insulin,%B,%S,IR,status\n5.0,60,102.8,89.2,1.1,ok\n");
}

// -o through a symbolic link: followed when the links and the file are the
// user's own, refused with exit status 1 and nothing written otherwise. A
// dangling link is replaced by the output itself, its target never made.
// Another user's link or file belongs to "nobody", which needs root; without
// root a file of the system stands for another user's file.
struct OutputLinkCase {
    // Names the case in the test's output; the test also compares it with "Dangling" to choose
    // what should become of the link.
    const char* name;
    void (*make)(const fs::path& folder);  // makes "link.csv" and what it leads to
    const char* message;                   // of a refusal; "" when the run writes
    // Set where the setup gives a link away to another user, which an ordinary user may not do;
    // the test is then skipped.
    bool needsRoot = false;
};

constexpr char EarlierOutput[] = "earlier output\n";
// Used as a target only when the tests run without root, who could really replace it.
constexpr char SystemFile[] = "/etc/passwd";

void MakeEarlierOutput(const fs::path& file) {
    WriteFile(file, EarlierOutput);
}

// lchown changes the link itself; chown would follow it and give away the file behind it. A failed
// ASSERT leaves this helper but not the test that called it, whose checks still run.
void GiveToNobody(const fs::path& name) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(lchown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << name;
}

// The link targets are relative, so they count from the link's own folder, not from where the
// tests were started. "Dangling" points into a folder that does not exist either, so any attempt
// to make the target would show as a new "missing" folder.
const OutputLinkCase OutputLinkCases[] = {
    {"OwnLink",
     [](const fs::path& f) {
         MakeEarlierOutput(f / "out.csv");
         fs::create_symlink("out.csv", f / "link.csv");
     },
     ""},
    {"Dangling", [](const fs::path& f) { fs::create_symlink("missing/out.csv", f / "link.csv"); }, ""},
    {"Loop",
     [](const fs::path& f) {
         // Two links that name each other: link.csv leads to out.csv and that back to link.csv, so
         // no file is ever reached.
         fs::create_symlink("link.csv", f / "out.csv");
         fs::create_symlink("out.csv", f / "link.csv");
     },
     "is a symbolic link that leads round in a loop; it is not written"},
    {"LinkToAnotherUsersFile",
     [](const fs::path& f) {
         // Two ways to the same situation. An ordinary user cannot give a file away, so a system
         // file serves; root owns the system's files, so root makes one and hands it to "nobody".
         if (geteuid() != 0) {
             fs::create_symlink(SystemFile, f / "link.csv");
             return;
         }
         MakeEarlierOutput(f / "out.csv");
         GiveToNobody(f / "out.csv");
         fs::create_symlink("out.csv", f / "link.csv");
     },
     ", a file of another user; it is not written"},
    {"AnotherUsersLink",
     [](const fs::path& f) {
         MakeEarlierOutput(f / "out.csv");
         fs::create_symlink("out.csv", f / "link.csv");
         // The link alone changes hands. The file behind it stays the user's own, so the refusal
         // can come from nothing but the owner of the link.
         GiveToNobody(f / "link.csv");
     },
     ", which belongs to another user; it is not written", true},
};

// Each case gets a fresh folder from Batch, so the links of one never meet those of another.
class OutputLink : public Batch, public testing::WithParamInterface<OutputLinkCase> {};

TEST_P(OutputLink, IsFollowedOnlyWhenItAndItsFileAreTheUsersOwn) {
    const OutputLinkCase& c = GetParam();
    // Has to come before `make`, whose change of owner would fail without root.
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    c.make(dir_);
    WriteFile(Path("in.csv"), "glucose,insulin\n5.0,60\n");
    const fs::path target = dir_ / fs::read_symlink(Path("link.csv"));  // an absolute target replaces
    const bool refused = *c.message != '\0';
    struct stat before {};
    // stat follows links to the end, so this is false for the dangling link and for the loop; the
    // comparison of the file before and after is then left out.
    const bool existed = ::stat(target.c_str(), &before) == 0;

    const ProgramRun run = Vemra("batch in.csv -o link.csv");
    if (refused) {
        // Status 1, as for other outputs that cannot be written, and not 2: the command line
        // itself was in order.
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("vemra: the output 'link.csv' "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
        struct stat after {};
        if (existed) {
            ASSERT_EQ(::stat(target.c_str(), &after), 0);
            // A file moved into place has another inode even if its contents are equal, so this
            // notices a replacement that reading the text would miss.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file is not replaced";
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
        // A refusal must come without leftovers: no partial output may stand beside the link.
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
        return;
    }
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string wanted = "glucose,insulin,%B,%S,IR,status\n5.0,60,102.8,89.2,1.1,ok\n";
    // Reading by the link's name suits both outcomes: through a link that was kept, or from the
    // plain file that took the place of a dangling one.
    EXPECT_EQ(ReadFile(Path("link.csv")), wanted);
    const bool dangling = std::string(c.name) == "Dangling";
    EXPECT_EQ(fs::is_symlink(Path("link.csv")), !dangling) << "an own link stays; a dangling one is replaced";
    EXPECT_FALSE(fs::exists(Path("missing")));
}

INSTANTIATE_TEST_SUITE_P(Links, OutputLink, testing::ValuesIn(OutputLinkCases), vemra::test::CaseName());

// A pipe or device named by -o is written into, never renamed over.
TEST_F(Batch, OutputToAPipeKeepsThePipe) {
    WriteFile(Path("in.csv"), "glucose,insulin\n5.0,60\n");
    // The pipe has to exist beforehand; otherwise the shell's redirections and the tool would meet
    // a plain file or none at all.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    // cat starts first and in the background, since opening a pipe waits for the other end. The
    // tool's status is saved before `wait` overwrites $?, and waiting for cat makes sure got.csv
    // is complete when it is read. Were the pipe replaced by a file, cat would never see a writer.
    const std::string command = "cd '" + dir_.string() + "' && { cat pipe > got.csv & reader=$!; " + VEMRA_BINARY +
                                " batch in.csv -o pipe 2>/dev/null; status=$?; wait $reader; exit $status; }";
    ASSERT_EQ(RunProgram(command).status, 0);
    EXPECT_TRUE(fs::is_fifo(Path("pipe")));
    EXPECT_EQ(ReadFile(Path("got.csv")), "glucose,insulin,%B,%S,IR,status\n5.0,60,102.8,89.2,1.1,ok\n");
}

// A unit option says what a unit nobody knows means; a header without a unit
// is read in the first unit, and the run says so once.
TEST_F(Batch, UnitsFromTheHeaderOrTheOptions) {
    struct Case {
        const char* args;
        const char* input;
        const char* line2;
        int notes;  // "names no unit" lines on standard error
    };
    // "mcU/ml" is a unit the tool does not know, so the option decides: 8.639 × 6.945 gives about
    // 60 pmol/l. Brackets holding other words, "(fasting)" or "[lab A]", count as no unit, which
    // makes two notes. An option that names the unit leaves nothing to note. 3501 lies just above
    // the limit, and the status gives the range in the column's own unit.
    const Case cases[] = {
        {"batch --hormone-unit uU/ml", "Glucose (mmol/l),Insulin (mcU/ml)\n5.0,8.639\n", "5.0,8.639,102.8,89.3,1.1,ok",
         0},
        {"batch", "Glucose (fasting),Insulin [lab A]\n5.0,60\n", "5.0,60,102.8,89.2,1.1,ok", 2},
        {"batch", "Glucose (mmol/L),Insulin\n5.0,60\n", "5.0,60,102.8,89.2,1.1,ok", 1},
        {"batch --hormone-unit pmol/l", "Glucose (mmol/l),Insulin\n5.0,60\n", "5.0,60,102.8,89.2,1.1,ok", 0},
        {"batch", "Glucose [mg/dL],Insulin (\u00b5IU/mL)\n90.09,8.639\n", "90.09,8.639,102.8,89.3,1.1,ok", 0},
        // C-peptide in pmol/l gives the digits of its nmol/l (0.33: 76.5, 137.6, 0.7); read as nmol/l,
        // 330 would be out of range. A factor, which is ng/ml's, changes nothing.
        {"batch --hormone c-peptide", "Glucose (mmol/l),C-peptide (pmol/l)\n5.0,330\n", "5.0,330,76.5,137.6,0.7,ok", 0},
        {"batch --hormone c-peptide --hormone-unit pmol/l --c-peptide-conv 0.5",
         "Glucose (mmol/l),C-peptide\n5.0,330\n", "5.0,330,76.5,137.6,0.7,ok", 0},
        {"batch --hormone c-peptide", "Glucose (mmol/l);C-peptide [pmol/l]\n5,0;1234,5\n",
         "5,0;1234,5;190,5;36,9;2,7;ok", 0},
        {"batch --hormone c-peptide", "Glucose (mmol/l),C-peptide (pmol/L)\n5.0,3501\n",
         "5.0,3501,,,,C-peptide out of range 200-3500 pmol/l", 0},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Vemra(c.args, c.input);
        ASSERT_EQ(run.status, 0) << c.args << " " << c.input << run.errors;
        const std::vector<std::string> lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 2u) << c.input;
        EXPECT_EQ(lines[1], c.line2) << c.input;
        int notes = 0;
        // `at` moves on by one after each hit, so the search finds the next note and ends when
        // none is left.
        for (std::size_t at = 0; (at = run.errors.find("names no unit; read as ", at)) != std::string::npos; ++at)
            ++notes;
        EXPECT_EQ(notes, c.notes) << c.input << run.errors;
    }
    // The conversion is reported as a division by 1000, the exact relation of the units, and not
    // as a product with the factor for ng/ml.
    const ProgramRun picomoles = Vemra("batch --hormone c-peptide", "Glucose (mmol/l),C-peptide (pmol/l)\n5.0,330\n");
    EXPECT_NE(picomoles.errors.find("C-peptide: pmol/l \u00f7 1000 \u2192 nmol/l"), std::string::npos)
        << picomoles.errors;
}

// Messages quote columns, cells, options and file names with control
// characters (a terminal title, a screen clear, a C1 control) and bytes that
// are not UTF-8 shown as \xNN, never raw.
TEST_F(Batch, MessagesShowControlCharactersEscaped) {
    struct Case {
        const char* name;
        std::string args;
        std::string input;
        const char* message;
    };
    // The bytes come in by each route a message can quote: header, option, file name and command.
    // The shell's printf makes them, as typed escapes would reach the tool as plain text. In the
    // C1 case octal is needed: after "\x9b" the compiler would take the following 2 as another hex
    // digit. The two UTF-8 bytes are shown as the one character they encode, \x9B.
    const Case cases[] = {
        {"a header's terminal title", "batch", "a\x1b]0;title\x07,\x1b[2Jinsulin\n5,60\n",
         "(columns: 'a\\x1B]0;title\\x07', '\\x1B[2Jinsulin')"},
        {"a C1 control", "batch", "glucose,insulin\302\2332J\n5,60\n", "'insulin\\x9B2J'"},
        {"a column option", "batch --glucose-column \"$(printf '\\033[2J')\"", "glucose,insulin\n5,60\n",
         "no column '\\x1B[2J'"},
        {"an option value", "batch --hormone \"$(printf '\\033[2J')\"", "glucose,insulin\n5,60\n",
         "unknown hormone '\\x1B[2J'"},
        {"a file name", "batch \"$(printf 'in\\033[2J\\377.csv')\"", "", "cannot open 'in\\x1B[2J\\xFF.csv'"},
        {"a command", "\"$(printf '\\033]0;x\\007')\"", "", "unknown command '\\x1B]0;x\\x07'"},
    };
    for (const Case& c : cases) {
        const ProgramRun run =
            RunProgram("cd '" + dir_.string() + "' && exec " VEMRA_BINARY " " + c.args, Streams::ErrorsApart, c.input);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
        // Searches the whole of standard error, not just the quoted part, so a raw byte may not
        // slip out in any other message either.
        EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << c.name;
        EXPECT_EQ(run.errors.find('\x07'), std::string::npos) << c.name;
    }
}

// A Western spreadsheet's "CSV" is Windows-1252: read as such, written back
// byte for byte in it, and the summary says so.
TEST_F(Batch, ReadsAndWritesWindows1252) {
    // The sample has accented names and signs of one byte each, some of them in columns the tool
    // does not compute with; these must come back unchanged.
    const ProgramRun run = Vemra("batch " VEMRA_TEST_DATA "/cohort-windows-1252.csv -o out.csv");
    ASSERT_EQ(run.status, 0) << run.errors;
    // The degree sign is written in octal because a C follows it: "\xb0C" would be read as one
    // longer hex escape. The added columns use the file's own semicolons, decimal commas and CRLF.
    EXPECT_EQ(ReadFile(Path("out.csv")),
              "Name;Temperatur (\260C);Glucose (mg/dl);Insulin (\xb5U/ml);%B;%S;IR;status\r\n"
              "Jos\xe9 M\xfcller;36,6\xb0;90;25;212,2;31,8;3,1;ok\r\n"
              "Zo\xeb \xb5;37,0\xb0;90;;;;;insulin missing\r\n");
    EXPECT_NE(run.errors.find("read as Windows-1252"), std::string::npos) << run.errors;
    // A status that quotes a unit writes it in the code page too.
    WriteFile(Path("in.csv"), "Glucose;Insulin (\xb5U/ml)\n5;80\n");
    ASSERT_EQ(Vemra("batch in.csv -o out.csv").status, 0);
    // The range is 20-400 pmol/l divided by 6.945, that is 2.8798 and 57.595. The limits shown lie
    // just inside it: 57.5 is accepted, while 57.6 would be 400.03 pmol/l and refused. The µ is
    // the single byte B5, as in the header.
    EXPECT_EQ(Lines(ReadFile(Path("out.csv")))[1], "5;80;;;;insulin out of range 2,88-57,5 \xb5U/ml");
}

// In a file whose first block is UTF-8, a later cell that is not: a value
// cell gets a status, any other cell is copied as it came.
TEST_F(Batch, CellsThatAreNotUtf8InAUtf8File) {
    // Valid UTF-8 rows fill more than 80 KiB, so the encoding is settled before the first bad byte
    // comes. Bad bytes near the start would instead make the whole file read as Windows-1252.
    std::string input = "Name,Glucose,Insulin (\u00b5U/ml)\n";
    const std::string row = "Zo\u00eb,5.0,8.639\n";
    while (input.size() < 80 * 1024) input += row;
    // One bad byte in each kind of column: the name, the glucose and the insulin. The first may
    // not cost the row its result; the other two must.
    input += "Jos\xe9,5.0,8.639\nAna,5\xb7,8.639\nBo,5.0,\xb5\n";
    WriteFile(Path("in.csv"), input);
    const ProgramRun run = Vemra("batch in.csv -o out.csv");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> lines = Lines(ReadFile(Path("out.csv")));
    ASSERT_GE(lines.size(), 4u);
    // Counted from the end, as the number of filler rows follows from their length. The name's
    // stray byte E9 comes out as it went in, neither replaced nor converted.
    EXPECT_EQ(lines[lines.size() - 3], "Jos\xe9,5.0,8.639,102.8,89.3,1.1,ok");
    EXPECT_EQ(lines[lines.size() - 2], "Ana,5\xb7,8.639,,,,glucose not valid UTF-8");
    EXPECT_EQ(lines[lines.size() - 1], "Bo,5.0,\xb5,,,,insulin not valid UTF-8");
    EXPECT_EQ(lines[1], "Zo\u00eb,5.0,8.639,102.8,89.3,1.1,ok");
    EXPECT_NE(run.errors.find("read as UTF-8"), std::string::npos) << run.errors;
}

// UTF-16 text with its byte-order mark, as a spreadsheet saves "Unicode text".
std::string Utf16(std::u16string_view text, bool littleEndian) {
    // The mark is put before the text and encoded like any other unit, so it comes out as FF FE or
    // FE FF by itself. Working on units and not on characters, a surrogate pair needs no special
    // care: its halves are simply written one after the other.
    std::string bytes;
    for (const char16_t unit : u"\uFEFF" + std::u16string(text)) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

TEST_F(Batch, ReadsUnicodeTextInBothByteOrdersAndWritesItBack) {
    // Tab-separated, CRLF, a unit with a non-ASCII letter and a name outside
    // the basic plane (a surrogate pair).
    const std::u16string input =
        u"Name\tGlucose (mmol/l)\tInsulin (\u00b5U/ml)\r\n"
        u"Zo\u00eb \U0001F600\t5.0\t8.639\r\n"
        u"\u00c5sa\t\t8.6\r\n";
    const std::u16string wanted =
        u"Name\tGlucose (mmol/l)\tInsulin (\u00b5U/ml)\t%B\t%S\tIR\tstatus\r\n"
        u"Zo\u00eb \U0001F600\t5.0\t8.639\t102.8\t89.3\t1.1\tok\r\n"
        u"\u00c5sa\t\t8.6\t\t\t\tglucose missing\r\n";
    for (const bool little : {true, false}) {
        // Both byte orders carry the same text, so a difference between the two runs can come from
        // the order alone.
        WriteFile(Path("in.txt"), Utf16(input, little));
        const ProgramRun run = Vemra("batch in.txt -o out.txt");
        ASSERT_EQ(run.status, 0) << run.errors;
        // Compared byte for byte, the mark included: the output must keep the input's byte order,
        // tabs and line ends, and the surrogate pair must come back whole.
        EXPECT_EQ(ReadFile(Path("out.txt")), Utf16(wanted, little)) << (little ? "little" : "big") << " endian";
    }
    // One extra byte makes the length odd and leaves half a unit at the end. The run is refused,
    // as the text may have been cut short.
    WriteFile(Path("in.txt"), Utf16(input, true) + "\n");
    const ProgramRun odd = Vemra("batch in.txt -o out.txt");
    EXPECT_EQ(odd.status, 2);
    EXPECT_NE(odd.errors.find("in the middle of a character"), std::string::npos) << odd.errors;
}

// UTF-16 of ASCII text, with or without a byte-order mark: without one it is
// recognised by its zero bytes, and either way written back in its byte
// order with the mark that makes it plain.
TEST_F(Batch, ReadsUnicodeTextOfAsciiWithAndWithoutAByteOrderMark) {
    const std::u16string input = u"Glucose,Insulin (\u00b5U/ml)\r\n5.0,8.639\r\n,8.6\r\n";
    const std::u16string wanted =
        u"Glucose,Insulin (\u00b5U/ml),%B,%S,IR,status\r\n5.0,8.639,102.8,89.3,1.1,ok\r\n"
        u",8.6,,,,glucose missing\r\n";
    // In bytes: U+FEFF takes two in either order. Cutting them off gives the same text without its
    // mark.
    const std::size_t mark = 2;
    for (const bool little : {true, false})
        for (const bool marked : {true, false}) {
            WriteFile(Path("in.txt"), Utf16(input, little).substr(marked ? 0 : mark));
            const ProgramRun run = Vemra("batch in.txt -o out.txt");
            ASSERT_EQ(run.status, 0) << run.errors;
            // The wanted bytes hold the mark in all four runs, so an input without one gains it.
            EXPECT_EQ(ReadFile(Path("out.txt")), Utf16(wanted, little))
                << (little ? "little" : "big") << " endian, " << (marked ? "marked" : "unmarked");
        }
}

// A record longer than any spreadsheet row stops the run with a message that
// names the file and the line, before it fills the memory.
TEST_F(Batch, RecordsLongerThanAnyRowStopTheRun) {
    struct Case {
        const char* name;
        std::string input;  // empty: /dev/zero
        const char* message;
    };
    // 1,048,576 digits with no delimiter or line end among them: nothing but the length can be the
    // reason for a refusal.
    const std::string megabyte(1 << 20, '6');
    const Case cases[] = {
        {"a field of a megabyte", "glucose,insulin\n5,60\n5," + megabyte + "\n", "in.csv, line 3: a record longer"},
        {"a quote never closed", "glucose,insulin\n5,\"60\n" + megabyte, "in.csv, line 2: a record longer"},
        {"no line end at all", "glucose," + megabyte, "in.csv, line 1: a record longer"},
        {"zero bytes without end", "", "/dev/zero, line 1: a record longer"},
    };
    for (const Case& c : cases) {
        WriteFile(Path("in.csv"), c.input);
        const ProgramRun run =
            Vemra(std::string("batch ") + (c.input.empty() ? "/dev/zero" : "in.csv") + " -o out.csv");
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
        // The first two cases have a good header before the long record, so work on the output may
        // have begun; still no file may appear.
        EXPECT_FALSE(fs::exists(Path("out.csv"))) << c.name;
    }
}

// An output or plot that would replace the input, or a plot that would
// replace the output, is refused before anything is written, whatever names
// lead to the one file.
TEST_F(Batch, FilesThatWouldReplaceEachOtherAreRefused) {
    struct Case {
        const char* name;
        const char* args;
        const char* message;
    };
    // Two kinds of sameness are tried. new.svg does not exist yet, so the link to it can be
    // matched by path alone; the hard link has a path of its own and can be matched only by the
    // file it shares with out.svg.
    const Case cases[] = {
        {"output and plot one name", "batch in.csv -o same.svg --plot same.svg", "the output and the plot"},
        {"plot through a link to the output", "batch in.csv -o new.svg --plot link.svg", "the output and the plot"},
        {"plot a hard link of the output", "batch in.csv -o out.svg --plot hard.svg", "the output and the plot"},
        {"output over the input", "batch in.csv -o in.csv", "the input and the output"},
        {"output a link to the input", "batch in.csv -o input-link.csv", "the input and the output"},
        {"plot over the input", "batch in.svg -o out.csv --plot in.svg", "the input and the plot"},
    };
    const std::string input = "glucose,insulin\n5.0,60\n";
    WriteFile(Path("in.csv"), input);
    // A CSV under an .svg name: the plot's ending is then acceptable, and the refusal must come
    // from the clash with the input.
    WriteFile(Path("in.svg"), input);
    WriteFile(Path("out.svg"), "earlier output\n");
    fs::create_symlink("new.svg", Path("link.svg"));
    fs::create_hard_link(Path("out.svg"), Path("hard.svg"));
    fs::create_symlink("in.csv", Path("input-link.csv"));
    for (const Case& c : cases) {
        const ProgramRun run = Vemra(c.args);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.errors.find(std::string(c.message) + " are the same file"), std::string::npos)
            << c.name << ": " << run.errors;
    }
    // Looked at after all the cases, as none of them may write: the inputs and the earlier output
    // hold their old text, and no new file has appeared.
    EXPECT_EQ(ReadFile(Path("in.csv")), input);
    EXPECT_EQ(ReadFile(Path("in.svg")), input);
    EXPECT_EQ(ReadFile(Path("out.svg")), "earlier output\n");
    EXPECT_FALSE(fs::exists(Path("same.svg")));
    EXPECT_FALSE(fs::exists(Path("new.svg")));
}

TEST_F(Batch, WriteFailuresNameTheFileAndSayWhy) {
    struct Case {
        const char* name;
        const char* args;
        const char* message;
    };
    // /dev/full can be opened but fails each write for lack of space, so the error comes up while
    // writing and not on opening. The plot cases keep a valid ending, which gets them past the
    // check of the name and on to the file system.
    const Case cases[] = {
        {"full device", "batch in.csv -o /dev/full", "write error: the output '/dev/full': No space left on device"},
        {"plot in a missing folder", "batch in.csv -o out.csv --plot missing/cohort.svg",
         "cannot create the plot beside 'missing/cohort.svg': No such file or directory"},
        {"plot onto a folder", "batch in.csv -o out.csv --plot folder.png", "the plot 'folder.png': Is a directory"},
    };
    WriteFile(Path("in.csv"), "glucose,insulin\n5.0,60\n");
    fs::create_directory(Path("folder.png"));
    for (const Case& c : cases) {
        const ProgramRun run = Vemra(c.args);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
        // "Unknown error" is the system's text for an error number it does not know, which would
        // mean the real cause was lost before the message was made.
        EXPECT_EQ(run.errors.find("Unknown error"), std::string::npos) << c.name << ": " << run.errors;
    }
}

// A run killed outright, while it waits for more rows, leaves neither the
// output nor a partial file.
TEST_F(Batch, KilledRunLeavesNothingBehind) {
    // A pipe as input lets the test hold the run in the middle: the shell keeps its end open on
    // descriptor 3, so the tool sees two lines and then neither more rows nor the end.
    ASSERT_EQ(mkfifo(Path("rows").c_str(), 0600), 0);
    // Descriptor 4 is the output file, opened once the header is read.
    const std::string command = "cd '" + dir_.string() + "' && { " + VEMRA_BINARY +
                                " batch rows -o out.csv 2>/dev/null & pid=$!; exec 3>rows; "
                                "printf 'glucose,insulin\\n5.0,60\\n' >&3; "
                                "for i in $(seq 400); do [ -e /proc/$pid/fd/4 ] && break; sleep 0.05; done; "
                                "kill -9 $pid; wait $pid; exec 3>&-; }";
    // The loop waits up to 400 × 0.05 = 20 seconds for the output to be open before the kill.
    // Signal 9 cannot be caught, so the tool gets no chance to clean up: an unfinished output may
    // not have a name in the folder at any time.
    RunProgram(command);
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename(), "rows") << "left behind: " << entry.path();
}

// Reads four bytes, the highest first; `at + 4` must not pass the end. The cast matters where char
// is signed: 900 is stored as 00 00 03 84, and 84 taken as a negative number would fill the upper
// bits with ones.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

TEST_F(Batch, PlotsTheCohortAsSvgOrPng) {
    std::string input = "glucose,insulin\n";
    // Glucose 4.0 to 12.0 in 11 steps and insulin 30 to 300 in 10 make the 110 rows the plot's
    // title must name. All lie within the accepted ranges.
    for (int g = 40; g <= 120; g += 8)
        for (int h = 30; h <= 300; h += 30) input += std::to_string(g / 10.0) + "," + std::to_string(h) + "\n";
    WriteFile(Path("in.csv"), input);
    // The plot's format follows from the ending of its name, and the CSV is written in the same
    // run.
    ASSERT_EQ(Vemra("batch in.csv -o out.csv --plot cohort.svg").status, 0);
    const std::string svg = ReadFile(Path("cohort.svg"));
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 900 700\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("Cohort of 110 rows"), std::string::npos);
    EXPECT_NE(svg.find("reference 100/100"), std::string::npos);

    // The ending in capitals must be understood as well.
    ASSERT_EQ(Vemra("batch in.csv -o out.csv --plot cohort.PNG").status, 0);
    const std::string png = ReadFile(Path("cohort.PNG"));
    // Guards the reads below: 8 bytes of signature, 4 of length, 4 of the chunk's name, then width
    // and height at 16 and 20, which together end at byte 24.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 900u);
    EXPECT_EQ(BigEndian(png, 20), 700u);
}

}  // namespace
}  // namespace vemra
