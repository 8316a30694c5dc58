// The .Call entry points of the R package: R vectors in, the column core's
// rows out as a list that R turns into a data.frame. R's API is used only on
// this thread; the core's threads see plain arrays.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Columns.h"

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

namespace {

namespace columns = vemra::columns;

// A numeric column as doubles; a character column read as vemra batch reads
// CSV fields; NA is missing either way.
std::vector<double> Column(SEXP x) {
    const R_xlen_t n = Rf_xlength(x);
    std::vector<double> values(static_cast<std::size_t>(n));
    if (TYPEOF(x) == STRSXP) {
        for (R_xlen_t k = 0; k < n; ++k) {
            const SEXP cell = STRING_ELT(x, k);
            values[k] = columns::ReadCell(cell == NA_STRING ? "" : Rf_translateCharUTF8(cell));
        }
    } else if (TYPEOF(x) == REALSXP) {
        const double* p = REAL(x);
        values.assign(p, p + n);
    } else if (TYPEOF(x) == INTSXP || TYPEOF(x) == LGLSXP) {
        const int* p = TYPEOF(x) == INTSXP ? INTEGER(x) : LOGICAL(x);
        for (R_xlen_t k = 0; k < n; ++k) values[k] = p[k] == NA_INTEGER ? NAN : p[k];
    } else {
        values.assign(values.size(), NAN);
    }
    return values;
}

// Doubles with NA where the core left NaN (no result).
SEXP NumericOut(const std::vector<double>& values) {
    SEXP out = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size())));
    double* p = REAL(out);
    for (std::size_t k = 0; k < values.size(); ++k) p[k] = std::isnan(values[k]) ? NA_REAL : values[k];
    UNPROTECT(1);
    return out;
}

SEXP IntegerOut(const std::vector<std::int32_t>& values) {
    SEXP out = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(values.size())));
    for (std::size_t k = 0; k < values.size(); ++k) INTEGER(out)[k] = values[k];
    UNPROTECT(1);
    return out;
}

SEXP StatusOut(const std::vector<std::int32_t>& index, const columns::StatusTable& statuses) {
    std::vector<SEXP> texts;
    SEXP table = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(statuses.Texts().size())));
    for (std::size_t k = 0; k < statuses.Texts().size(); ++k)
        SET_STRING_ELT(table, static_cast<R_xlen_t>(k), Rf_mkCharCE(statuses.Texts()[k].c_str(), CE_UTF8));
    SEXP out = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(index.size())));
    for (std::size_t k = 0; k < index.size(); ++k)
        SET_STRING_ELT(out, static_cast<R_xlen_t>(k), STRING_ELT(table, index[k]));
    UNPROTECT(2);
    return out;
}

SEXP NamedList(const std::vector<std::pair<const char*, SEXP>>& items) {
    SEXP list = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(items.size())));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(items.size())));
    for (std::size_t k = 0; k < items.size(); ++k) {
        SET_VECTOR_ELT(list, static_cast<R_xlen_t>(k), items[k].second);
        SET_STRING_ELT(names, static_cast<R_xlen_t>(k), Rf_mkChar(items[k].first));
    }
    Rf_setAttrib(list, R_NamesSymbol, names);
    UNPROTECT(2);
    return list;
}

std::string Text(SEXP x, const char* what) {
    if (TYPEOF(x) != STRSXP || Rf_xlength(x) != 1 || STRING_ELT(x, 0) == NA_STRING)
        throw columns::ArgumentError(std::string(what) + " must be one text");
    return Rf_translateCharUTF8(STRING_ELT(x, 0));
}

// A unit by its name ("mg/dl") or by its number (0 first, 1 second); NULL is the first.
int Unit(SEXP x, vemra::batch::Quantity quantity, const char* what) {
    if (Rf_isNull(x)) return 0;
    if (Rf_isNumeric(x) && Rf_xlength(x) == 1) {
        const double unit = Rf_asReal(x);
        if (unit == 0 || unit == 1) return static_cast<int>(unit);
    }
    return columns::UnitNamed(quantity, Text(x, what));
}

int Threads(SEXP x) {
    if (Rf_isNull(x)) return 0;
    const double threads = Rf_asReal(x);
    if (!(threads >= 1) || threads != std::floor(threads) || threads > 1024)
        throw columns::ArgumentError("threads must be a positive whole number or NULL (every core)");
    return static_cast<int>(threads);
}

struct ForwardOutput {
    std::vector<double> percentB, percentS, ir;
    std::vector<std::int32_t> code, status;
    columns::StatusTable statuses;
};

void RunForward(SEXP glucose, SEXP hormone, SEXP kind, SEXP glucoseUnit, SEXP hormoneUnit, SEXP factor,
                SEXP checkRanges, SEXP rounded, SEXP threads, ForwardOutput& out) {
    const std::string kindName = Text(kind, "kind");
    const auto quantity = columns::HormoneNamed(kindName);
    if (!quantity)
        throw columns::ArgumentError("unknown hormone kind '" + kindName + "'; use " + columns::HormoneNames());
    columns::ForwardSetup setup;
    setup.hormone = *quantity;
    setup.glucoseUnit = Unit(glucoseUnit, vemra::batch::Quantity::Glucose, "glucose_unit");
    setup.hormoneUnit = Unit(hormoneUnit, *quantity, "hormone_unit");
    if (!Rf_isNull(factor)) {
        if (!Rf_isNumeric(factor) || Rf_xlength(factor) != 1)
            throw columns::ArgumentError("factor must be one positive number");
        setup.hormoneFactor = Rf_asReal(factor);
        if (!(setup.hormoneFactor > 0)) throw columns::ArgumentError("factor must be one positive number");
    }
    setup.checkRanges = Rf_asLogical(checkRanges) == 1;
    setup.rounded = Rf_asLogical(rounded) == 1;
    setup.threads = Threads(threads);
    std::vector<double> g = Column(glucose), h = Column(hormone);
    if (g.size() != h.size()) {
        // One value goes with every row of the other column.
        if (g.size() == 1)
            g.assign(h.size(), g[0]);
        else if (h.size() == 1)
            h.assign(g.size(), h[0]);
        else
            throw columns::ArgumentError("glucose and hormone must have the same length (or one of them length 1)");
    }
    const std::size_t n = g.size();
    out.percentB.resize(n), out.percentS.resize(n), out.ir.resize(n), out.code.resize(n), out.status.resize(n);
    columns::Forward(setup, g.data(), h.data(), n,
                     {out.percentB.data(), out.percentS.data(), out.ir.data(), out.code.data(), out.status.data()},
                     out.statuses);
}

struct ReverseOutput {
    std::vector<double> values[4];
    std::vector<std::int32_t> code, status;
    columns::StatusTable statuses;
};

void RunReverse(SEXP percentB, SEXP percentS, SEXP threads, ReverseOutput& out) {
    std::vector<double> b = Column(percentB), s = Column(percentS);
    if (b.size() != s.size()) {
        if (b.size() == 1)
            b.assign(s.size(), b[0]);
        else if (s.size() == 1)
            s.assign(b.size(), s[0]);
        else
            throw columns::ArgumentError("percentB and percentS must have the same length (or one of them length 1)");
    }
    const int threadCount = Threads(threads);
    const std::size_t n = b.size();
    for (auto& v : out.values) v.resize(n);
    out.code.resize(n), out.status.resize(n);
    columns::Reverse(b.data(), s.data(), n, threadCount,
                     {out.values[0].data(), out.values[1].data(), out.values[2].data(), out.values[3].data(),
                      out.code.data(), out.status.data()},
                     out.statuses);
}

// Runs `call`; a C++ exception becomes an R error once every C++ object of
// the call is gone (R's errors jump past destructors).
template <class Call>
SEXP Guarded(Call call) {
    char message[512] = "";
    SEXP result = R_NilValue;
    try {
        result = call();
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    }
    if (message[0]) Rf_error("%s", message);
    return result;
}

}  // namespace

extern "C" {

SEXP vemra_forward_call(SEXP glucose, SEXP hormone, SEXP kind, SEXP glucoseUnit, SEXP hormoneUnit, SEXP factor,
                        SEXP checkRanges, SEXP rounded, SEXP threads) {
    return Guarded([&] {
        ForwardOutput out;
        RunForward(glucose, hormone, kind, glucoseUnit, hormoneUnit, factor, checkRanges, rounded, threads, out);
        SEXP items[5];
        items[0] = PROTECT(NumericOut(out.percentB));
        items[1] = PROTECT(NumericOut(out.percentS));
        items[2] = PROTECT(NumericOut(out.ir));
        items[3] = PROTECT(IntegerOut(out.code));
        items[4] = PROTECT(StatusOut(out.status, out.statuses));
        SEXP list = NamedList({{"percentB", items[0]},
                               {"percentS", items[1]},
                               {"IR", items[2]},
                               {"code", items[3]},
                               {"status", items[4]}});
        UNPROTECT(5);
        return list;
    });
}

SEXP vemra_reverse_call(SEXP percentB, SEXP percentS, SEXP threads) {
    return Guarded([&] {
        ReverseOutput out;
        RunReverse(percentB, percentS, threads, out);
        SEXP items[6];
        for (int k = 0; k < 4; ++k) items[k] = PROTECT(NumericOut(out.values[k]));
        items[4] = PROTECT(IntegerOut(out.code));
        items[5] = PROTECT(StatusOut(out.status, out.statuses));
        SEXP list = NamedList({{"glucose", items[0]},
                               {"insulin", items[1]},
                               {"specificInsulin", items[2]},
                               {"cPeptide", items[3]},
                               {"code", items[4]},
                               {"status", items[5]}});
        UNPROTECT(6);
        return list;
    });
}

// NULL for glucose, else a hormone kind.
static vemra::batch::Quantity QuantityOf(SEXP kind) {
    if (Rf_isNull(kind)) return vemra::batch::Quantity::Glucose;
    const std::string kindName = Text(kind, "kind");
    const auto hormone = columns::HormoneNamed(kindName);
    if (!hormone)
        throw columns::ArgumentError("unknown hormone kind '" + kindName + "'; use " + columns::HormoneNames());
    return *hormone;
}

// The unit that a column's name gives: 0, 1 or NA. `kind` NULL asks for glucose.
SEXP vemra_unit_in_header_call(SEXP kind, SEXP header) {
    return Guarded([&] {
        const std::optional<int> unit = columns::UnitInHeader(QuantityOf(kind), Text(header, "column name"));
        return Rf_ScalarInteger(unit ? *unit : NA_INTEGER);
    });
}

// The number of a unit given by name: 0 or 1.
SEXP vemra_unit_index_call(SEXP kind, SEXP unit) {
    return Guarded([&] { return Rf_ScalarInteger(Unit(unit, QuantityOf(kind), "unit")); });
}

static const R_CallMethodDef CallEntries[] = {
    {"vemra_forward_call", reinterpret_cast<DL_FUNC>(&vemra_forward_call), 9},
    {"vemra_reverse_call", reinterpret_cast<DL_FUNC>(&vemra_reverse_call), 3},
    {"vemra_unit_in_header_call", reinterpret_cast<DL_FUNC>(&vemra_unit_in_header_call), 2},
    {"vemra_unit_index_call", reinterpret_cast<DL_FUNC>(&vemra_unit_index_call), 2},
    {nullptr, nullptr, 0},
};

void R_init_vemra(DllInfo* dll) {
    R_registerRoutines(dll, nullptr, CallEntries, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}

}  // extern "C"
