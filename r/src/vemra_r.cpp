// The .Call entry points of the R package: R vectors in, the column core's
// rows out as a list that R turns into a data.frame. R's API is used only on
// this thread; the core's threads see plain arrays.
//
// R reports an error (and an interrupt) by a long jump, which would skip the
// destructors of the C++ objects it jumps over: the copies of the columns, a
// few megabytes per call. So every R call that may fail runs through InR,
// where R's jump is caught and turned into a C++ exception; the entry point
// lets R's jump go on once every C++ object of the call is gone.
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Columns.h"
#include "PackageTexts.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/Summary.h"

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinterface.h>
#include <Rinternals.h>

namespace {

namespace columns = vemra::columns;
using vemra::rules::Language;

// R's jump was caught inside InR; C++ unwinds before it goes on.
struct RJump {};

// The continuation through which a caught jump goes on; made once, when the
// package is loaded.
SEXP gContinuation = nullptr;

// Runs call(), a function that calls R and returns a SEXP. While it runs no
// C++ object with a destructor may be alive inside it: an R error jumps back
// here, over its frames, and leaves as RJump.
template <class Call>
SEXP InR(Call call) {
    std::jmp_buf jump;
    if (setjmp(jump)) throw RJump{};
    return R_UnwindProtect([](void* data) { return (*static_cast<Call*>(data))(); }, &call,
                           [](void* data, Rboolean jumping) {
                               if (jumping) std::longjmp(*static_cast<std::jmp_buf*>(data), 1);
                           },
                           &jump, gContinuation);
}

// The text of a CHARSXP in UTF-8; R refuses some ("bytes" strings).
const char* Utf8(SEXP text) {
    const char* utf8 = nullptr;
    InR([&] {
        utf8 = Rf_translateCharUTF8(text);
        return R_NilValue;
    });
    return utf8;
}

// Runs body(), which returns the call's result, and turns what ended it
// into R's terms once the C++ objects of the call are gone: R's own jump
// goes on, an interrupt is raised again, a C++ exception becomes an R error.
template <class Body>
SEXP Entry(Body body) {
    char message[512] = "";
    bool jumped = false, interrupted = false;
    SEXP result = R_NilValue;
    try {
        result = body();
    } catch (const RJump&) {
        jumped = true;
    } catch (const columns::Interrupted&) {
        interrupted = true;
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    }
    if (jumped) R_ContinueUnwind(gContinuation);
    if (interrupted) Rf_onintr();
    if (message[0]) Rf_error("%s", message);
    return result;
}

// R's check for an interrupt (Ctrl-C), inside a top-level context of its
// own so that the interrupt ends that context and not the call. True when
// the user interrupted; the entry point then raises the interrupt again.
void CheckInterrupt(void*) {
    R_CheckUserInterrupt();
}

bool InterruptPending() {
    return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE;
}

// The package's own text of a key in a language, with its values.
std::string Say(Language language, std::string_view key, std::initializer_list<vemra::rules::TextArgument> values) {
    return columns::PackageText(key, language, values).value_or(std::string(key));
}

// A numeric, logical or character column as doubles, a character column
// read as vemra batch reads CSV fields with the decimal separator; NA is
// missing either way. Any other kind of vector is refused by its name (`what`).
std::vector<double> Column(SEXP x, const char* what, char decimalSeparator, Language language) {
    const R_xlen_t n = Rf_xlength(x);
    std::vector<double> values(static_cast<std::size_t>(n));
    switch (TYPEOF(x)) {
        case STRSXP:
            // One InR for the column: reading a cell makes no C++ object.
            InR([&] {
                for (R_xlen_t k = 0; k < n; ++k) {
                    const SEXP cell = STRING_ELT(x, k);
                    values[k] =
                        cell == NA_STRING ? NAN : columns::ReadCell(Rf_translateCharUTF8(cell), decimalSeparator);
                }
                return R_NilValue;
            });
            break;
        case REALSXP:
            values.assign(REAL(x), REAL(x) + n);
            break;
        case INTSXP:
        case LGLSXP: {
            const int* p = TYPEOF(x) == INTSXP ? INTEGER(x) : LOGICAL(x);
            for (R_xlen_t k = 0; k < n; ++k) values[k] = p[k] == NA_INTEGER ? NAN : p[k];
            break;
        }
        default:
            throw columns::ArgumentError(
                Say(language, "r_column_type", {{"what", what}, {"type", Rf_type2char(TYPEOF(x))}}));
    }
    return values;
}

// Doubles with NA where the core left NaN (no result).
SEXP NumericOut(const std::vector<double>& values) {
    SEXP out = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size()));
    double* p = REAL(out);
    for (std::size_t k = 0; k < values.size(); ++k) p[k] = std::isnan(values[k]) ? NA_REAL : values[k];
    return out;
}

SEXP IntegerOut(const std::vector<std::int32_t>& values) {
    SEXP out = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k) INTEGER(out)[k] = values[k];
    return out;
}

SEXP StatusOut(const std::vector<std::int32_t>& index, const columns::StatusTable& statuses) {
    SEXP table = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(statuses.Texts().size())));
    for (std::size_t k = 0; k < statuses.Texts().size(); ++k)
        SET_STRING_ELT(table, static_cast<R_xlen_t>(k), Rf_mkCharCE(statuses.Texts()[k].c_str(), CE_UTF8));
    SEXP out = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(index.size())));
    for (std::size_t k = 0; k < index.size(); ++k)
        SET_STRING_ELT(out, static_cast<R_xlen_t>(k), STRING_ELT(table, index[k]));
    UNPROTECT(2);
    return out;
}

// A list of `count` items named `names`; every item is protected by the
// caller, and stays so until the list is made.
SEXP NamedList(const char* const* names, const SEXP* items, int count) {
    SEXP list = PROTECT(Rf_allocVector(VECSXP, count));
    SEXP listNames = PROTECT(Rf_allocVector(STRSXP, count));
    for (int k = 0; k < count; ++k) {
        SET_VECTOR_ELT(list, k, items[k]);
        SET_STRING_ELT(listNames, k, Rf_mkChar(names[k]));
    }
    Rf_setAttrib(list, R_NamesSymbol, listNames);
    UNPROTECT(2);
    return list;
}

std::string Text(SEXP x, const char* what, Language language = Language::English) {
    if (TYPEOF(x) != STRSXP || Rf_xlength(x) != 1 || STRING_ELT(x, 0) == NA_STRING)
        throw columns::ArgumentError(Say(language, "r_one_text", {{"what", what}}));
    return Utf8(STRING_ELT(x, 0));
}

// One number; nothing else is read as one, so that R is asked to coerce
// nothing (a coercion may warn, and a warning may be made an error).
bool IsOneNumber(SEXP x) {
    return (TYPEOF(x) == REALSXP || TYPEOF(x) == INTSXP) && !Rf_isFactor(x) && Rf_xlength(x) == 1;
}

double Number(SEXP x) {
    return TYPEOF(x) == REALSXP ? REAL(x)[0] : INTEGER(x)[0] == NA_INTEGER ? NAN : INTEGER(x)[0];
}

// TRUE or FALSE, and nothing else: a text, NA or several values would
// otherwise switch a check off by accident.
bool Flag(SEXP x, const char* what, Language language) {
    if (TYPEOF(x) != LGLSXP || Rf_xlength(x) != 1 || LOGICAL(x)[0] == NA_LOGICAL)
        throw columns::ArgumentError(Say(language, "r_true_or_false", {{"what", what}}));
    return LOGICAL(x)[0] != 0;
}

// A unit by its name ("mg/dl", "pmol/l") or by its number (0 first, 1
// second, 2 C-peptide's pmol/l); NULL is the first.
vemra::rules::ValueUnit Unit(SEXP x, vemra::rules::Quantity quantity, const char* what,
                             Language language = Language::English) {
    if (Rf_isNull(x)) return vemra::rules::Unit::First;
    if (IsOneNumber(x)) {
        const double number = Number(x);
        if (number >= 0 && number <= std::numeric_limits<int>::max() && number == std::floor(number))
            return columns::UnitNumbered(quantity, static_cast<int>(number), language);
    }
    return columns::UnitNamed(quantity, Text(x, what, language), language);
}

// The decimal separator of text columns, "." or ",", as read.csv2 names it.
char DecimalSeparator(SEXP x, Language language) {
    return columns::DecimalSeparatorNamed(Text(x, "dec", language), "dec", language);
}

// The language of statuses and messages: a tag ("de", "zh_CN"); NULL is English.
Language LanguageOf(SEXP x) {
    if (Rf_isNull(x)) return Language::English;
    return columns::LanguageNamed(Text(x, "lang"));
}

// The hormone a kind names, or the refusal in the language.
vemra::rules::Quantity HormoneOf(SEXP kind, Language language) {
    const std::string kindName = Text(kind, "kind", language);
    const auto hormone = columns::HormoneNamed(kindName);
    if (!hormone) throw columns::ArgumentError(columns::HormoneRefusal(kindName, language));
    return *hormone;
}

int Threads(SEXP x, Language language) {
    if (Rf_isNull(x)) return 0;
    const double threads = IsOneNumber(x) ? Number(x) : NAN;
    if (!(threads >= 1) || threads != std::floor(threads) || threads > 1024)
        throw columns::ArgumentError(Say(language, "r_threads", {}));
    return static_cast<int>(threads);
}

// The factor of the hormone's second unit; 0 (the default) for NULL.
double Factor(SEXP x, vemra::rules::Quantity hormone) {
    if (Rf_isNull(x)) return 0;
    const double factor = IsOneNumber(x) ? Number(x) : NAN;
    if (!vemra::rules::IsPlausibleFactor(hormone, factor))
        throw columns::ArgumentError("factors: " + vemra::rules::FactorRefusal(hormone));
    return factor;
}

// The two columns with one row each; a column of one value goes with every
// row of the other.
void PairRows(std::vector<double>& a, std::vector<double>& b, const char* names, Language language) {
    if (a.size() == b.size()) return;
    if (a.size() == 1)
        a.assign(b.size(), a[0]);
    else if (b.size() == 1)
        b.assign(a.size(), b[0]);
    else
        throw columns::ArgumentError(Say(language, "r_lengths", {{"names", names}}));
}

struct ForwardOutput {
    std::vector<double> percentB, percentS, ir;
    std::vector<std::int32_t> code, status;
    columns::StatusTable statuses;
};

void RunForward(SEXP glucose, SEXP hormone, SEXP kind, SEXP glucoseUnit, SEXP hormoneUnit, SEXP factor,
                SEXP checkRanges, SEXP rounded, SEXP threads, SEXP dec, SEXP lang, ForwardOutput& out) {
    const Language language = LanguageOf(lang);
    const vemra::rules::Quantity quantity = HormoneOf(kind, language);
    columns::ForwardSetup setup;
    setup.language = language;
    setup.hormone = quantity;
    setup.glucoseUnit = Unit(glucoseUnit, vemra::rules::Quantity::Glucose, "glucose_unit", language);
    setup.hormoneUnit = Unit(hormoneUnit, quantity, "hormone_unit", language);
    setup.hormoneFactor = Factor(factor, quantity);
    setup.checkRanges = Flag(checkRanges, "check_ranges", language);
    setup.rounded = Flag(rounded, "rounded", language);
    setup.threads = Threads(threads, language);
    setup.stopRequested = InterruptPending;
    const char separator = DecimalSeparator(dec, language);
    std::vector<double> g = Column(glucose, "glucose", separator, language),
                        h = Column(hormone, "hormone", separator, language);
    PairRows(g, h, "glucose and hormone", language);
    const std::size_t n = g.size();
    out.percentB.resize(n), out.percentS.resize(n), out.ir.resize(n), out.code.resize(n), out.status.resize(n);
    columns::Forward(setup, g.data(), h.data(), n,
                     {out.percentB.data(), out.percentS.data(), out.ir.data(), out.code.data(), out.status.data()},
                     out.statuses);
}

SEXP ForwardList(const ForwardOutput& out) {
    static const char* const names[] = {"percentB", "percentS", "IR", "code", "status"};
    SEXP items[5];
    items[0] = PROTECT(NumericOut(out.percentB));
    items[1] = PROTECT(NumericOut(out.percentS));
    items[2] = PROTECT(NumericOut(out.ir));
    items[3] = PROTECT(IntegerOut(out.code));
    items[4] = PROTECT(StatusOut(out.status, out.statuses));
    SEXP list = NamedList(names, items, 5);
    UNPROTECT(5);
    return list;
}

struct ReverseOutput {
    std::vector<double> values[4];
    std::vector<std::int32_t> code, status;
    columns::StatusTable statuses;
};

void RunReverse(SEXP percentB, SEXP percentS, SEXP threads, SEXP dec, SEXP lang, ReverseOutput& out) {
    const Language language = LanguageOf(lang);
    const int threadCount = Threads(threads, language);
    const char separator = DecimalSeparator(dec, language);
    std::vector<double> b = Column(percentB, "percentB", separator, language),
                        s = Column(percentS, "percentS", separator, language);
    PairRows(b, s, "percentB and percentS", language);
    const std::size_t n = b.size();
    for (auto& v : out.values) v.resize(n);
    out.code.resize(n), out.status.resize(n);
    columns::Reverse(b.data(), s.data(), n, threadCount,
                     {out.values[0].data(), out.values[1].data(), out.values[2].data(), out.values[3].data(),
                      out.code.data(), out.status.data()},
                     out.statuses, InterruptPending, language);
}

SEXP ReverseList(const ReverseOutput& out) {
    static const char* const names[] = {"glucose", "insulin", "specificInsulin", "cPeptide", "code", "status"};
    SEXP items[6];
    for (int k = 0; k < 4; ++k) items[k] = PROTECT(NumericOut(out.values[k]));
    items[4] = PROTECT(IntegerOut(out.code));
    items[5] = PROTECT(StatusOut(out.status, out.statuses));
    SEXP list = NamedList(names, items, 6);
    UNPROTECT(6);
    return list;
}

// NULL for glucose, else a hormone kind.
vemra::rules::Quantity QuantityOf(SEXP kind, Language language = Language::English) {
    if (Rf_isNull(kind)) return vemra::rules::Quantity::Glucose;
    return HormoneOf(kind, language);
}

// The texts of a character vector, NA as "".
std::vector<std::string> Texts(SEXP x, const char* what) {
    if (TYPEOF(x) != STRSXP) throw columns::ArgumentError(std::string(what) + " must be a character vector");
    std::vector<std::string> texts(static_cast<std::size_t>(Rf_xlength(x)));
    for (R_xlen_t k = 0; k < Rf_xlength(x); ++k)
        if (STRING_ELT(x, k) != NA_STRING) texts[static_cast<std::size_t>(k)] = Utf8(STRING_ELT(x, k));
    return texts;
}

const double* Doubles(SEXP x, R_xlen_t n, const char* what) {
    if (TYPEOF(x) != REALSXP || Rf_xlength(x) != n)
        throw columns::ArgumentError(std::string(what) + " must be a numeric column as long as status");
    return REAL(x);
}

// The summary table as a list of columns: group, what, measure, n, median,
// Q1, Q3, min, max.
SEXP SummaryList(const std::vector<vemra::rules::SummaryRow>& table) {
    static const char* const names[] = {"group", "what", "measure", "n", "median", "Q1", "Q3", "min", "max"};
    const auto n = static_cast<R_xlen_t>(table.size());
    SEXP items[9];
    items[0] = PROTECT(Rf_allocVector(STRSXP, n));
    items[1] = PROTECT(Rf_allocVector(STRSXP, n));
    items[2] = PROTECT(Rf_allocVector(LGLSXP, n));
    for (int k = 3; k < 9; ++k) items[k] = PROTECT(Rf_allocVector(REALSXP, n));
    for (R_xlen_t r = 0; r < n; ++r) {
        const vemra::rules::SummaryRow& row = table[static_cast<std::size_t>(r)];
        SET_STRING_ELT(items[0], r, Rf_mkCharLenCE(row.group.data(), static_cast<int>(row.group.size()), CE_UTF8));
        SET_STRING_ELT(items[1], r, Rf_mkCharLenCE(row.what.data(), static_cast<int>(row.what.size()), CE_UTF8));
        LOGICAL(items[2])[r] = row.measure;
        const double values[6] = {static_cast<double>(row.n), row.median, row.q1, row.q3, row.min, row.max};
        for (int k = 0; k < 6; ++k) REAL(items[3 + k])[r] = std::isnan(values[k]) ? NA_REAL : values[k];
    }
    SEXP list = NamedList(names, items, 9);
    UNPROTECT(9);
    return list;
}

// What a result records of its run: the hormone, the units its columns were
// read in, the three hormones' factors in force and the conversions applied.
struct Record {
    std::string kind, glucoseUnit, hormoneUnit;
    std::string factorNames[3];
    double factors[3];
    std::vector<std::string> conversions;
};

SEXP RecordList(const Record& record) {
    static const char* const names[] = {"kind", "units", "factors", "conversions"};
    static const char* const unitNames[] = {"glucose", "hormone"};
    SEXP items[4];
    items[0] = PROTECT(Rf_mkString(record.kind.c_str()));
    SEXP units[2] = {PROTECT(Rf_ScalarString(Rf_mkCharCE(record.glucoseUnit.c_str(), CE_UTF8))),
                     PROTECT(Rf_ScalarString(Rf_mkCharCE(record.hormoneUnit.c_str(), CE_UTF8)))};
    items[1] = PROTECT(NamedList(unitNames, units, 2));
    items[2] = PROTECT(Rf_allocVector(REALSXP, 3));
    SEXP factorNames = PROTECT(Rf_allocVector(STRSXP, 3));
    for (int k = 0; k < 3; ++k) {
        REAL(items[2])[k] = record.factors[k];
        SET_STRING_ELT(factorNames, k, Rf_mkChar(record.factorNames[k].c_str()));
    }
    Rf_setAttrib(items[2], R_NamesSymbol, factorNames);
    items[3] = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(record.conversions.size())));
    for (std::size_t k = 0; k < record.conversions.size(); ++k)
        SET_STRING_ELT(items[3], static_cast<R_xlen_t>(k), Rf_mkCharCE(record.conversions[k].c_str(), CE_UTF8));
    SEXP list = NamedList(names, items, 4);
    UNPROTECT(7);
    return list;
}

SEXP OneInteger(int value) {
    return InR([value] { return Rf_ScalarInteger(value); });
}

}  // namespace

extern "C" {

SEXP vemra_forward_call(SEXP glucose, SEXP hormone, SEXP kind, SEXP glucoseUnit, SEXP hormoneUnit, SEXP factor,
                        SEXP checkRanges, SEXP rounded, SEXP threads, SEXP dec, SEXP lang) {
    return Entry([&] {
        ForwardOutput out;
        RunForward(glucose, hormone, kind, glucoseUnit, hormoneUnit, factor, checkRanges, rounded, threads, dec, lang,
                   out);
        return InR([&] { return ForwardList(out); });
    });
}

SEXP vemra_reverse_call(SEXP percentB, SEXP percentS, SEXP threads, SEXP dec, SEXP lang) {
    return Entry([&] {
        ReverseOutput out;
        RunReverse(percentB, percentS, threads, dec, lang, out);
        return InR([&] { return ReverseList(out); });
    });
}

// The number of the unit a column is read in (0, 1, or 2 for C-peptide's
// pmol/l), by its name and the caller's unit (NULL for none). `kind` NULL
// asks for glucose.
SEXP vemra_column_unit_call(SEXP kind, SEXP header, SEXP unit, SEXP argument, SEXP lang) {
    return Entry([&] {
        const Language language = LanguageOf(lang);
        const std::string given = Rf_isNull(unit) ? std::string() : Text(unit, "unit", language);
        const std::optional<std::string_view> named =
            Rf_isNull(unit) ? std::nullopt : std::optional<std::string_view>(given);
        const vemra::rules::Quantity quantity = QuantityOf(kind, language);
        return OneInteger(
            vemra::rules::ValueUnitNumber(quantity, columns::ColumnUnit(quantity, Text(header, "column name", language),
                                                                        named, Text(argument, "argument"), language)));
    });
}

// The package's own text of a key in the language of `lang` (NULL for
// English), with its values: a named character vector.
SEXP vemra_text_call(SEXP key, SEXP lang, SEXP values) {
    return Entry([&] {
        const Language language = LanguageOf(lang);
        std::vector<std::string> names, texts;
        const R_xlen_t n = Rf_isNull(values) ? 0 : Rf_xlength(values);
        const SEXP valueNames = Rf_getAttrib(values, R_NamesSymbol);
        for (R_xlen_t k = 0; k < n; ++k) {
            names.push_back(Utf8(STRING_ELT(valueNames, k)));
            texts.push_back(Utf8(STRING_ELT(values, k)));
        }
        std::vector<vemra::rules::TextArgument> arguments;
        for (std::size_t k = 0; k < names.size(); ++k) arguments.push_back({names[k], texts[k]});
        const std::string text = columns::PackageText(Text(key, "key"), language, arguments).value_or(std::string());
        return InR([&] { return Rf_ScalarString(Rf_mkCharCE(text.c_str(), CE_UTF8)); });
    });
}

// The engine's result codes that have a text of their own, and their texts:
// list(code = integer, text = character).
SEXP vemra_result_codes_call() {
    return Entry([&] {
        return InR([] {
            const auto named = vemra::rules::NamedResults();
            const auto n = static_cast<R_xlen_t>(named.size());
            SEXP codes = PROTECT(Rf_allocVector(INTSXP, n));
            SEXP texts = PROTECT(Rf_allocVector(STRSXP, n));
            for (R_xlen_t i = 0; i < n; ++i) {
                INTEGER(codes)[i] = named[i].code;
                SET_STRING_ELT(texts, i,
                               Rf_mkCharLenCE(named[i].text.data(), static_cast<int>(named[i].text.size()), CE_UTF8));
            }
            SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
            SET_VECTOR_ELT(out, 0, codes);
            SET_VECTOR_ELT(out, 1, texts);
            SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
            SET_STRING_ELT(names, 0, Rf_mkChar("code"));
            SET_STRING_ELT(names, 1, Rf_mkChar("text"));
            Rf_setAttrib(out, R_NamesSymbol, names);
            UNPROTECT(4);
            return out;
        });
    });
}

// The summary table of result rows, as vemra batch --summary gives it.
// `group` is NULL or a character vector; NA groups and statuses are "".
SEXP vemra_summary_call(SEXP group, SEXP status, SEXP percentB, SEXP percentS, SEXP ir) {
    return Entry([&] {
        const std::vector<std::string> statuses = Texts(status, "status");
        const auto n = static_cast<R_xlen_t>(statuses.size());
        const std::vector<std::string> groups = Rf_isNull(group) ? std::vector<std::string>() : Texts(group, "group");
        if (!Rf_isNull(group) && static_cast<R_xlen_t>(groups.size()) != n)
            throw columns::ArgumentError("the group column must be as long as status");
        const double* values[3] = {Doubles(percentB, n, "%B"), Doubles(percentS, n, "%S"), Doubles(ir, n, "IR")};
        vemra::rules::CohortSummary summary;
        for (R_xlen_t k = 0; k < n; ++k) {
            const auto r = static_cast<std::size_t>(k);
            summary.Add(groups.empty() ? std::string_view() : std::string_view(groups[r]), statuses[r], values[0][k],
                        values[1][k], values[2][k]);
        }
        const std::vector<vemra::rules::SummaryRow> table = summary.Table();
        return InR([&] { return SummaryList(table); });
    });
}

// What a result of vemra_calculate records: `factor` NULL is the hormone's
// default; the other hormones' factors are their defaults.
SEXP vemra_record_call(SEXP kind, SEXP glucoseUnit, SEXP hormoneUnit, SEXP factor) {
    return Entry([&] {
        using vemra::rules::Quantity;
        using vemra::rules::RuleFor;
        const Quantity hormone = QuantityOf(kind);
        const vemra::rules::ValueUnit g = Unit(glucoseUnit, Quantity::Glucose, "glucose_unit");
        const vemra::rules::ValueUnit h = Unit(hormoneUnit, hormone, "hormone_unit");
        const double given = Factor(factor, hormone);
        const double hormoneFactor = given != 0 ? given : RuleFor(hormone).defaultFactor;
        Record record{Text(kind, "kind"),
                      std::string(vemra::rules::ValueUnitText(RuleFor(Quantity::Glucose), g)),
                      std::string(vemra::rules::ValueUnitText(RuleFor(hormone), h)),
                      {},
                      {},
                      {}};
        const Quantity hormones[] = {Quantity::Insulin, Quantity::SpecificInsulin, Quantity::CPeptide};
        for (int k = 0; k < 3; ++k) {
            record.factorNames[k] = RuleFor(hormones[k]).optionName;
            record.factors[k] = hormones[k] == hormone ? hormoneFactor : RuleFor(hormones[k]).defaultFactor;
        }
        const vemra::rules::ColumnUnit columnsRead[2] = {
            {&RuleFor(Quantity::Glucose), g, RuleFor(Quantity::Glucose).defaultFactor},
            {&RuleFor(hormone), h, hormoneFactor}};
        for (const vemra::rules::ColumnUnit& column : columnsRead)
            if (std::string text = vemra::rules::ConversionText(column); !text.empty())
                record.conversions.push_back(std::move(text));
        return InR([&] { return RecordList(record); });
    });
}

static const R_CallMethodDef CallEntries[] = {
    {"vemra_forward_call", reinterpret_cast<DL_FUNC>(&vemra_forward_call), 11},
    {"vemra_reverse_call", reinterpret_cast<DL_FUNC>(&vemra_reverse_call), 5},
    {"vemra_column_unit_call", reinterpret_cast<DL_FUNC>(&vemra_column_unit_call), 5},
    {"vemra_text_call", reinterpret_cast<DL_FUNC>(&vemra_text_call), 3},
    {"vemra_result_codes_call", reinterpret_cast<DL_FUNC>(&vemra_result_codes_call), 0},
    {"vemra_summary_call", reinterpret_cast<DL_FUNC>(&vemra_summary_call), 5},
    {"vemra_record_call", reinterpret_cast<DL_FUNC>(&vemra_record_call), 4},
    {nullptr, nullptr, 0},
};

void R_init_vemra(DllInfo* dll) {
    gContinuation = R_MakeUnwindCont();
    R_PreserveObject(gContinuation);
    R_registerRoutines(dll, nullptr, CallEntries, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}

}  // extern "C"
