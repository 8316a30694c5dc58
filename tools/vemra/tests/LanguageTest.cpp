// The vemra tool in the user's language: --lang, else the environment's
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English where no catalogue fits.
// Each run gets an environment of its own, never the test's.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "RunProgram.h"

namespace {

using vemra::test::ProgramRun;
using vemra::test::RunProgram;
using vemra::test::Streams;

// Held as a std::string so that the command lines below can be joined with +.
const std::string Vemra = VEMRA_BINARY;

// The tool with only the given variables in its environment.
ProgramRun RunIn(const std::string& environment, const std::string& args, const std::string& input = "") {
    // env -i starts from an empty environment and adds only the assignments listed, so a LANG set
    // on the test machine cannot change a result. The assignments are separated by spaces and are
    // not quoted, so a value must not contain one. The input serves the batch cases that name no
    // file.
    return RunProgram("env -i " + environment + " " + Vemra + " " + args, Streams::ErrorsApart, input);
}

// A text without a line end comes back whole, since find then gives npos and substr takes
// everything; an empty text stays empty.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Left-to-right isolates around numbers and units in a right-to-left text.
#define LRI "\u2066"
// Closes the isolate that LRI opens. Both are macros because only literals join at compile time:
// LRI "0" PDI becomes part of one constant string, as a const char* member needs.
#define PDI "\u2069"

// One way of choosing a language. The environment is a list of assignments such as "LANGUAGE=ja:fr
// LANG=de_DE.UTF-8", or empty for none at all; the first line is given without its line end.
struct ChoiceCase {
    const char* name;
    const char* environment;
    const char* args;
    const char* firstLine;
};

// Empty, but a class of its own: a parameterised suite is tied to one case type, and each table in
// these tests has a different one.
class LanguageChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, ChoosesTheCatalogue) {
    const ChoiceCase& c = GetParam();
    const ProgramRun run = RunIn(c.environment, c.args);
    // Every case must succeed, including those without a fitting catalogue: a language asked for
    // by the environment alone is never an error, unlike an unknown --lang.
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FirstLine(run.output), c.firstLine);
}

// In the list case "ja" has no catalogue, so "fr" is taken and the German of LANG is never
// reached. A region without its own catalogue falls back to the language, as de_AT does to German.
// A C locale switches LANGUAGE off, so LANGUAGE=de with LANG=C.UTF-8 stays English. The option may
// stand after the operands, and takes zh-CN as well as zh_CN.
INSTANTIATE_TEST_SUITE_P(
    Cli, LanguageChoice,
    testing::Values(
        ChoiceCase{"no_environment_is_english", "", "forward 5 60", "Result code 0: success"},
        ChoiceCase{"lang_option", "", "--lang de forward 5 60", "Ergebniscode 0: Erfolg"},
        ChoiceCase{"lang_option_with_equals_after_operands", "", "forward 5 60 --lang=es",
                   "Código de resultado 0: éxito"},
        ChoiceCase{"lang_option_bcp47_tag", "", "--lang zh-CN forward 5 60", "结果代码 0：成功"},
        ChoiceCase{"lang_option_over_environment", "LANG=fr_FR.UTF-8", "--lang de forward 5 60",
                   "Ergebniscode 0: Erfolg"},
        ChoiceCase{"lang_variable", "LANG=fr_FR.UTF-8", "forward 5 60", "Code de résultat 0 : succès"},
        ChoiceCase{"language_list_before_lang", "LANGUAGE=ja:fr LANG=de_DE.UTF-8", "forward 5 60",
                   "Code de résultat 0 : succès"},
        ChoiceCase{"lc_all_over_lc_messages_and_lang", "LC_ALL=es_ES.UTF-8 LC_MESSAGES=de_DE.UTF-8 LANG=fr_FR.UTF-8",
                   "forward 5 60", "Código de resultado 0: éxito"},
        ChoiceCase{"lc_messages_over_lang", "LC_MESSAGES=de_AT.UTF-8 LANG=fr_FR.UTF-8", "forward 5 60",
                   "Ergebniscode 0: Erfolg"},
        ChoiceCase{"c_locale_ignores_language", "LANGUAGE=de LANG=C.UTF-8", "forward 5 60", "Result code 0: success"},
        ChoiceCase{"no_catalogue_is_english", "LANG=ja_JP.UTF-8", "forward 5 60", "Result code 0: success"},
        ChoiceCase{"arabic_isolates_the_code", "LANG=ar_EG.UTF-8", "forward 5 60",
                   "رمز النتيجة " LRI "0" PDI ": نجاح"}),
    vemra::test::CaseName());

// One whole screen per language: labels translated, the numbers keep the
// point, and in Arabic each value and its unit are isolated.
struct ScreenCase {
    const char* name;
    const char* args;
    int status;
    // Both streams are compared in full, so an empty string here also demands that a refused
    // command prints nothing on standard output.
    const char* out;
    const char* errors;
};

class LanguageScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(LanguageScreen, PrintsTheTranslatedScreen) {
    const ScreenCase& c = GetParam();
    // With no variables set, --lang alone decides the language.
    const ProgramRun run = RunIn("", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.out);
    EXPECT_EQ(run.errors, c.errors);
}

// Labels are padded to 18 screen columns, not bytes or characters: the three wide characters for
// glucose fill 6 columns and get 12 spaces, though they are 9 bytes long. A longer label is not
// cut but followed by one space, as the 20 characters of "Spezifisches Insulin" show. A number
// within a message follows the language, so German has 25,2 there and 102.8 in the results. Arabic
// isolates value and unit together in a result, but separately in the range message.
INSTANTIATE_TEST_SUITE_P(
    Cli, LanguageScreen,
    testing::Values(ScreenCase{"german_forward", "--lang de forward 5 60", 0,
                               "Ergebniscode 0: Erfolg\n%B  102.8\n%S  89.2\nIR  1.1\n", ""},
                    ScreenCase{"german_range_refusal", "--lang de forward 30 60", 2, "",
                               "vemra: Glukose muss zwischen 3 und 25 mmol/l liegen\n"},
                    ScreenCase{"german_reverse", "--lang de reverse 100 100", 0,
                               "Ergebniscode 0: Erfolg\n"
                               "Glukose           4.9 mmol/l\n"
                               "Insulin           53.8 pmol/l\n"
                               "Spezifisches Insulin 46.9 pmol/l\n"
                               "C-Peptid          0.46 nmol/l\n",
                               ""},
                    ScreenCase{"german_usage_error", "--lang de forward 5", 2, "",
                               "vemra: Argumente fehlen; Aufruf: vemra forward GLUCOSE HORMONE [--hormone "
                               "insulin|specific-insulin|c-peptide] [--any-range]\n"},
                    ScreenCase{"german_engine_refusal", "--lang de forward 26 60 --any-range", 1,
                               "Ergebniscode -7: Glukose beträgt 25,2 mmol/l oder mehr\n", ""},
                    ScreenCase{"chinese_reverse_aligns_wide_labels", "--lang zh_CN reverse 100 100", 0,
                               "结果代码 0：成功\n"
                               "葡萄糖            4.9 mmol/l\n"
                               "胰岛素            53.8 pmol/l\n"
                               "特异性胰岛素      46.9 pmol/l\n"
                               "C肽               0.46 nmol/l\n",
                               ""},
                    ScreenCase{"arabic_reverse", "--lang ar reverse 100 100", 0,
                               "رمز النتيجة " LRI "0" PDI ": نجاح\n"
                               "الجلوكوز          " LRI "4.9 mmol/l" PDI "\n"
                               "الأنسولين         " LRI "53.8 pmol/l" PDI "\n"
                               "الأنسولين النوعي  " LRI "46.9 pmol/l" PDI "\n"
                               "الببتيد-C         " LRI "0.46 nmol/l" PDI "\n",
                               ""},
                    ScreenCase{"arabic_range_refusal", "--lang ar forward 2 60", 2, "",
                               "vemra: يجب أن تكون قيمة الجلوكوز بين " LRI "3" PDI " و" LRI "25" PDI " " LRI
                               "mmol/l" PDI "\n"},
                    ScreenCase{"unknown_language_in_the_environments", "--lang xx forward 5 60", 2, "",
                               "vemra: unknown language 'xx'; use en, de, fr, es, zh_CN or ar\n"}),
    vemra::test::CaseName());

// --json is data for programs: its message stays English unless --lang
// names a language, whatever the environment says.
TEST(LanguageJson, EnglishUnlessTheLangOptionNamesOne) {
    // The same environment would turn the plain text output German; with --json it must have no
    // effect.
    EXPECT_EQ(RunIn("LANG=de_DE.UTF-8", "--json forward 5 60").output,
              "{\"code\":0,\"message\":\"success\",\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n");
    // Three languages compete here: English as the JSON default, French from the environment and
    // German from the option, which wins. Only the message text changes; keys, code and numbers
    // stay as they are, so programs can go on reading them.
    EXPECT_EQ(RunIn("LANG=fr_FR.UTF-8", "--lang de --json forward 5 60").output,
              "{\"code\":0,\"message\":\"Erfolg\",\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n");
}

// The refused name cannot supply the language of its own refusal, so the environment does. With an
// empty environment the same mistake is reported in English, as the "xx" screen case shows. Status
// 2 makes it a usage error rather than a silent fall back to English.
TEST(LanguageJson, UnknownLanguageIsRefusedInTheEnvironmentsLanguage) {
    const ProgramRun run = RunIn("LANG=de_DE.UTF-8", "--lang tlh forward 5 60");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "vemra: unbekannte Sprache 'tlh'; verwenden Sie en, de, fr, es, zh_CN oder ar\n");
}

// Every message comes from the catalogue: in the pseudo-language, whose
// texts are the template's in accented letters padded with "·", none is left
// with plain English words (quoted inputs, option names and usage lines aside).
struct PseudoCase {
    const char* name;
    // Appended after "--lang qps-ploc ", so an empty string runs the tool with no command.
    const char* args;
    // Needed only where batch gets past its options and reads a header or rows; the option errors
    // leave it empty.
    const char* input;
};

class PseudoLanguage : public testing::TestWithParam<PseudoCase> {};

// Checks only the wording on standard error. The exit status is left out, as the table mixes
// refusals with runs that merely print notes and a summary.
TEST_P(PseudoLanguage, NoMessageIsLeftInEnglish) {
    const PseudoCase& c = GetParam();
    const ProgramRun run = RunIn("", std::string("--lang qps-ploc ") + c.args, c.input);
    // Must come first: an empty standard error holds no English words either, and would pass the
    // search below without any message having been printed.
    ASSERT_NE(run.errors.find("\u00b7"), std::string::npos) << run.errors;
    // Quoted parts repeat what the user typed and are rightly untranslated. Each is reduced to an
    // empty pair of quotes, so that an input can neither fail the test nor join the words around
    // it.
    const std::string unquoted = std::regex_replace(run.errors, std::regex("'[^']*'"), "''");
    // Common words that an untranslated sentence is likely to contain, matched whole and in lower
    // case: the "or" at the end of "error" does not count. A message with none of them would go
    // unnoticed, so a new kind of text may need its own word here.
    const std::regex english("\\b(the|is|not|of|and|or|no|must|unknown|missing|cannot|needs|takes|than|with|rows)\\b");
    EXPECT_FALSE(std::regex_search(unquoted, english)) << run.errors;
}

// Roughly in the order a run can fail: the command line, batch options, the header, then rows and
// output. Similar cases reach different checks: "batch_comma_twice" sets both separators to a
// comma by option, while "separator_twice" sets only the decimal one and clashes with the comma
// found in the header. Writing to /dev/full fails although opening it succeeds, which brings out
// the write error.
INSTANTIATE_TEST_SUITE_P(
    Cli, PseudoLanguage,
    testing::Values(
        PseudoCase{"missing_arguments", "forward 5", ""}, PseudoCase{"too_many_arguments", "forward 5 60 7", ""},
        PseudoCase{"operand_not_a_number", "forward x 60", ""},
        PseudoCase{"unknown_option", "forward 5 60 --bogus", ""},
        PseudoCase{"option_without_value", "forward 5 60 --hormone", ""},
        PseudoCase{"unknown_hormone", "forward 5 60 --hormone x", ""}, PseudoCase{"range_refusal", "forward 2 60", ""},
        PseudoCase{"unknown_command", "bogus", ""}, PseudoCase{"no_command", "", ""},
        PseudoCase{"batch_jobs", "batch --jobs 0", ""}, PseudoCase{"batch_decimal", "batch --decimal x", ""},
        PseudoCase{"batch_delimiter", "batch --delimiter x", ""}, PseudoCase{"batch_plot", "batch --plot x.txt", ""},
        PseudoCase{"batch_factor", "batch --insulin-conv 99", ""},
        PseudoCase{"batch_unit", "batch --glucose-unit x", ""}, PseudoCase{"batch_two_inputs", "batch x y", ""},
        PseudoCase{"batch_summary_of_reverse", "batch --reverse --summary", ""},
        PseudoCase{"batch_units_of_reverse", "batch --reverse --glucose-unit mmol/l", ""},
        PseudoCase{"batch_comma_twice", "batch --delimiter , --decimal ,", ""},
        PseudoCase{"batch_unknown_option", "batch --bogus", ""},
        PseudoCase{"batch_option_without_value", "batch --hormone-column", ""},
        PseudoCase{"batch_unit_of_another_hormone", "batch --hormone c-peptide --hormone-unit uU/ml", ""},
        PseudoCase{"header_without_column", "batch", "x;y\n"},
        PseudoCase{"header_column_twice", "batch", "glucose,glucose,insulin\n"},
        PseudoCase{"header_unit_contradicted", "batch --glucose-unit mmol/l", "Glucose (mg/dl),Insulin\n5,60\n"},
        PseudoCase{"header_unit_of_no_quantity", "batch", "Glucose (mmol/mol),Insulin\n5,60\n"},
        PseudoCase{"one_column_for_both", "batch --glucose-column g --hormone-column g", "g,i\n5,60\n"},
        PseudoCase{"separator_twice", "batch --decimal comma", "glucose,insulin\n5,60\n"},
        PseudoCase{"notes_and_summary", "batch --no-progress", "glucose,insulin\n5,60\nx,60\n"},
        PseudoCase{"empty_input", "batch", ""}, PseudoCase{"quote_not_closed", "batch", "glucose,insulin\n\"5,60\n"},
        PseudoCase{"text_after_quote", "batch", "glucose,insulin\n\"5\"x,60\n"},
        PseudoCase{"output_is_the_plot", "batch -o same.svg --plot same.svg", "glucose,insulin\n"},
        PseudoCase{"sheet_of_csv", "batch --sheet 1", "glucose,insulin\n5,60\n"},
        PseudoCase{"output_lost", "batch -o /dev/full --no-progress", "glucose,insulin\n5,60\n"}),
    vemra::test::CaseName());

}  // namespace
