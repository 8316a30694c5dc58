// Whole columns through the C interface, for spreadsheets and other callers
// outside C++: the column core reads, checks and calculates every row as
// `vemra batch` does, and the last calls' results are kept, so that asking
// again for the same cells does not run the model again.
#include "vemra.h"

#include "Columns.h"
#include "RecentCalls.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/Quantities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

using vemra::rules::Quantity;
using vemra::rules::Unit;
namespace columns = vemra::columns;
namespace rules = vemra::rules;

// Stands in every output of a row that has no result, and for the number of a cell that could not
// be read.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Text cells are read with a point whatever the locale of the calling program.
constexpr char DecimalPoint = '.';

// What every call of one function gives, row by row, with its status texts.
struct ColumnResult {
    std::vector<double> values[4];  // forward: %B, %S, IR; reverse: glucose, insulin, specific insulin, C-peptide
    std::vector<int> codes;
    std::vector<int> statuses;  // index into texts
    std::vector<std::string> texts;
};

// Forward and reverse calls have separate memos, because their keys are plain bytes that do not
// say which function they belong to. Each memo is made on its first use.
vemra::capi::RecentCalls<ColumnResult>& RecentForward() {
    static vemra::capi::RecentCalls<ColumnResult> calls;
    return calls;
}

vemra::capi::RecentCalls<ColumnResult>& RecentReverse() {
    static vemra::capi::RecentCalls<ColumnResult> calls;
    return calls;
}

// One of the inputs that hold 0, 1 or n elements: nothing (the default), one
// for every row, or one per row.
template <class T>
struct Spread {
    const T* values;
    int count;
    // With n = 5 the counts 0, 1 and 5 pass and 3 does not. The pointer may be null only for count
    // 0.
    bool Usable(int n) const { return (count == 0 || count == 1 || count == n) && (count == 0 || values); }
    // Needs a spread that passed Usable and a row below n. For texts the element itself may be
    // null, which callers treat like a missing one.
    std::optional<T> At(int row) const {
        if (count == 0) return std::nullopt;
        return values[count == 1 ? 0 : row];
    }
};

// The arguments of a call as bytes, the memo's key.
class CallBytes {
public:
    // Copies the object's bytes, so T must be a plain value without pointers or padding. 0.0 and
    // -0.0 give different keys, which costs at most a second calculation.
    template <class T>
    void Add(const T& value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // The leading byte separates a null text from an empty one. The closing NUL marks where a text
    // ends, so that "ab", "c" and "a", "bc" give different keys.
    void AddText(const char* text) {
        if (!text) {
            Add('\x01');
            return;
        }
        Add('\x02');
        bytes_.append(text, std::strlen(text) + 1);
    }
    // A text takes precedence over the number in its row, as in ForwardGroup, so the number is
    // left out of the key when there is a text. A changed number behind a text then still finds
    // the kept result.
    void AddCells(int n, const double* numbers, const char* const* texts) {
        for (int k = 0; k < n; ++k) {
            if (texts && texts[k]) {
                AddText(texts[k]);
            } else {
                Add('\x03');
                Add(numbers[k]);
            }
        }
    }
    template <class T>
    void AddSpread(const Spread<T>& spread, int n) {
        Add(spread.count);
        // Adds one element, n elements or none, matching the count written just before, so that a
        // spread's bytes cannot be taken for those of the next one.
        for (int k = 0; k < (spread.count == 1 ? 1 : spread.count == n ? n : 0); ++k) {
            // Texts go in by content and not by address, since a caller may reuse the same memory
            // for other words.
            if constexpr (std::is_same_v<T, const char*>) {
                AddText(spread.values[k]);
            } else {
                Add(spread.values[k]);
            }
        }
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// How one row is read, or why it cannot be.
struct RowSetup {
    // The defaults hold for a row that names no hormone or unit. The factor of 0 is only a
    // placeholder until SetupOf has chosen one.
    Quantity hormone = Quantity::Insulin;
    rules::ValueUnit glucoseUnit = Unit::First;
    rules::ValueUnit hormoneUnit = Unit::First;
    double factor = 0;
    int code = VEMRA_OK;
    std::string problem;

    // Rows with equal keys can go through the core together. Code and problem are left out because
    // only rows with VEMRA_OK are grouped. The factor must not be NaN, which would break the
    // ordering of the map; SetupOf replaces NaN with the default.
    auto Key() const { return std::make_tuple(static_cast<int>(hormone), glucoseUnit, hormoneUnit, factor); }
};

// Returns the reason for a refusal, or nothing if the unit is usable; without a text the unit
// keeps its default. Catching the exception here keeps a bad unit a matter of its own row instead
// of failing the whole call.
std::optional<std::string> UnitRefusal(Quantity quantity, const char* text, rules::ValueUnit& unit) {
    if (!text) return std::nullopt;
    try {
        unit = columns::UnitNamed(quantity, text);
        return std::nullopt;
    } catch (const columns::ArgumentError& refused) {
        return refused.what();
    }
}

// Settles the hormone first, because the names of its units, its default factor and its span
// depend on it. The first refusal ends the checks, so a row reports one problem even if it has
// several.
RowSetup SetupOf(const char* kind, const char* glucoseUnit, const char* hormoneUnit, std::optional<double> factor) {
    RowSetup setup;
    auto refuse = [&](int code, std::string problem) {
        setup.code = code;
        setup.problem = std::move(problem);
        return setup;
    };
    if (kind) {
        const std::optional<Quantity> hormone = rules::HormoneSpelled(kind);
        if (!hormone) return refuse(VEMRA_BAD_ARGUMENT, columns::HormoneRefusal(kind));
        setup.hormone = *hormone;
    }
    if (auto refused = UnitRefusal(Quantity::Glucose, glucoseUnit, setup.glucoseUnit))
        return refuse(VEMRA_BAD_ARGUMENT, *refused);
    if (auto refused = UnitRefusal(setup.hormone, hormoneUnit, setup.hormoneUnit))
        return refuse(VEMRA_BAD_ARGUMENT, *refused);
    setup.factor = rules::RuleFor(setup.hormone).defaultFactor;
    // NaN counts as no factor given, so a caller can leave single rows of a factor column empty.
    if (factor && !std::isnan(*factor)) {
        // An infinite factor gets the same text as one outside the span but another code.
        if (std::isinf(*factor)) return refuse(VEMRA_INVALID_INPUT, rules::FactorRefusal(setup.hormone));
        if (!rules::IsPlausibleFactor(setup.hormone, *factor))
            return refuse(VEMRA_FACTOR_OUT_OF_SPAN, rules::FactorRefusal(setup.hormone));
        setup.factor = *factor;
    }
    return setup;
}

// A cell given as text, read as the batch reads a cell: the number it holds,
// or NaN and why it holds none.
struct TextCell {
    double value = NaN;
    int code = VEMRA_OK;
    std::string problem;
};

// Returns the number as written, not converted: the unit and factor go to the core through the
// ForwardSetup, and converting here as well would apply them twice.
TextCell ReadTextCell(const char* text, Quantity quantity, rules::ValueUnit unit, double factor, bool checkRanges) {
    const rules::ColumnUnit column{&rules::RuleFor(quantity), unit, factor};
    const rules::CellCheck check = rules::CheckCell(text, column, DecimalPoint, checkRanges);
    if (!check.firstUnitValue) return {NaN, columns::ProblemCode(check.status), check.problem};
    // Reading the text again relies on CheckCell having accepted the same text with the same
    // decimal point.
    return {*rules::ParseCell(text, DecimalPoint), VEMRA_OK, {}};
}

// Borrows the caller's arrays for the length of one call. Nothing that is kept in the memo may
// point into them.
struct ForwardCall {
    int n;
    const double* glucose;
    const char* const* glucoseText;
    const double* hormone;
    const char* const* hormoneText;
    Spread<const char*> kinds, glucoseUnits, hormoneUnits;
    Spread<double> factors;
    bool checkRanges;
};

std::vector<RowSetup> RowSetups(const ForwardCall& call) {
    std::vector<RowSetup> setups;
    setups.reserve(static_cast<std::size_t>(call.n));
    // When no input varies by row, the setup is worked out for row 0 and copied to the others,
    // which saves parsing the same names n times.
    const bool oneSetup = call.kinds.count <= 1 && call.glucoseUnits.count <= 1 && call.hormoneUnits.count <= 1 &&
                          call.factors.count <= 1;
    for (int k = 0; k < call.n; ++k) {
        if (oneSetup && k > 0) {
            setups.push_back(setups.front());
            continue;
        }
        // A missing input and a null element both become nullptr here, and SetupOf takes either as
        // the default.
        setups.push_back(SetupOf(call.kinds.At(k).value_or(nullptr), call.glucoseUnits.At(k).value_or(nullptr),
                                 call.hormoneUnits.At(k).value_or(nullptr), call.factors.At(k)));
    }
    return setups;
}

// The rows of one setup through the column core, their results put back in
// their rows.
void ForwardGroup(const ForwardCall& call, const RowSetup& setup, const std::vector<int>& rows, ColumnResult& result,
                  columns::StatusTable& statuses) {
    // From here on i counts within the group and rows[i] is the row in the call: for rows 0, 2 and
    // 5, i = 1 is row 2.
    const std::size_t count = rows.size();
    std::vector<double> glucose(count), hormone(count);
    std::vector<std::pair<std::size_t, TextCell>> textProblems;
    // The caller's factors apply to the hormone only; glucose is read with its default factor.
    const double glucoseFactor = rules::RuleFor(Quantity::Glucose).defaultFactor;
    for (std::size_t i = 0; i < count; ++i) {
        const int row = rows[i];
        const char* texts[2] = {call.glucoseText ? call.glucoseText[row] : nullptr,
                                call.hormoneText ? call.hormoneText[row] : nullptr};
        // The number is taken first and replaced if the row has a text, so with a text the number
        // does not matter.
        glucose[i] = call.glucose[row];
        hormone[i] = call.hormone[row];
        if (texts[0]) {
            TextCell cell =
                ReadTextCell(texts[0], Quantity::Glucose, setup.glucoseUnit, glucoseFactor, call.checkRanges);
            glucose[i] = cell.value;
            if (cell.code != VEMRA_OK) {
                textProblems.emplace_back(i, std::move(cell));
                // The hormone cell is not read after a refused glucose cell, so the row has one
                // entry in textProblems and reports the glucose.
                continue;
            }
        }
        if (texts[1]) {
            TextCell cell = ReadTextCell(texts[1], setup.hormone, setup.hormoneUnit, setup.factor, call.checkRanges);
            hormone[i] = cell.value;
            if (cell.code != VEMRA_OK) textProblems.emplace_back(i, std::move(cell));
        }
    }

    columns::ForwardSetup forward;
    forward.hormone = setup.hormone;
    forward.glucoseUnit = setup.glucoseUnit;
    forward.hormoneUnit = setup.hormoneUnit;
    forward.hormoneFactor = setup.factor;
    forward.checkRanges = call.checkRanges;
    forward.rounded = false;
    std::vector<double> b(count), s(count), ir(count);
    std::vector<std::int32_t> codes(count), status(count);
    columns::Forward(forward, glucose.data(), hormone.data(), count,
                     {b.data(), s.data(), ir.data(), codes.data(), status.data()}, statuses);
    // Must follow the core's run, which saw NaN for these cells and wrote its own code and status.
    // The reason found while reading the text replaces them, and a result is withheld from the
    // whole row.
    for (auto& [i, cell] : textProblems) {
        codes[i] = cell.code;
        status[i] = statuses.Index(cell.problem);
        b[i] = s[i] = ir[i] = NaN;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(rows[i]);
        result.values[0][row] = b[i];
        result.values[1][row] = s[i];
        result.values[2][row] = ir[i];
        result.codes[row] = codes[i];
        result.statuses[row] = status[i];
    }
}

// Rows start as NaN with VEMRA_OK, so a row refused before the calculation needs only its code and
// status set. Arrays beyond the given number of outputs stay empty.
ColumnResult SizedResult(int n, int outputs) {
    ColumnResult result;
    for (int k = 0; k < outputs; ++k) result.values[k].assign(static_cast<std::size_t>(n), NaN);
    result.codes.assign(static_cast<std::size_t>(n), VEMRA_OK);
    result.statuses.assign(static_cast<std::size_t>(n), 0);
    return result;
}

ColumnResult CalculateForward(const ForwardCall& call) {
    ColumnResult result = SizedResult(call.n, 3);
    columns::StatusTable statuses;
    const std::vector<RowSetup> setups = RowSetups(call);
    // Maps each distinct setup to its rows. Rows of insulin, C-peptide, insulin that are otherwise
    // alike give two groups, {0, 2} and {1}, so the core runs twice and not three times.
    std::map<decltype(setups.front().Key()), std::vector<int>> groups;
    for (int k = 0; k < call.n; ++k) {
        const RowSetup& setup = setups[static_cast<std::size_t>(k)];
        // A refused row joins no group and so does not reach the core; its outputs stay NaN.
        if (setup.code != VEMRA_OK) {
            result.codes[static_cast<std::size_t>(k)] = setup.code;
            result.statuses[static_cast<std::size_t>(k)] = statuses.Index(setup.problem);
            continue;
        }
        groups[setup.Key()].push_back(k);
    }
    // The first row's setup stands for the whole group, since all its rows have the same key.
    for (const auto& [key, rows] : groups)
        ForwardGroup(call, setups[static_cast<std::size_t>(rows.front())], rows, result, statuses);
    // Taken after the last group, because each group may add texts; the statuses are indexes into
    // this list.
    result.texts = statuses.Texts();
    return result;
}

ColumnResult CalculateReverse(int n, const double* percentB, const double* percentS) {
    ColumnResult result = SizedResult(n, 4);
    std::vector<std::int32_t> codes(static_cast<std::size_t>(n)), status(static_cast<std::size_t>(n));
    columns::StatusTable statuses;
    const auto count = static_cast<std::size_t>(n);
    // The core writes the four outputs straight into the result, as no row needs regrouping. Codes
    // and statuses go through 32-bit arrays and are copied to int afterwards.
    columns::Reverse(percentB, percentS, count, 0,
                     {result.values[0].data(), result.values[1].data(), result.values[2].data(),
                      result.values[3].data(), codes.data(), status.data()},
                     statuses);
    result.codes.assign(codes.begin(), codes.end());
    result.statuses.assign(status.begin(), status.end());
    result.texts = statuses.Texts();
    return result;
}

// A text cut to fit `size` bytes with its NUL, at the start of a character.
void CopyStatus(const std::string& text, char* into, std::size_t size) {
    // The size must be at least 1, to leave room for the NUL.
    std::size_t length = std::min(text.size(), size - 1);
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(into, text.data(), length);
    // Zeros fill the rest of the field, which ends the text and clears what the caller's buffer
    // held before.
    std::memset(into + length, 0, size - length);
}

// Copies a kept or fresh result into the caller's arrays, each of which must hold n elements. The
// statuses buffer may be null; otherwise it needs n times VEMRA_STATUS_SIZE bytes, one fixed field
// per row.
void WriteResult(const ColumnResult& result, int n, double* const* outputs, int outputCount, int* codes,
                 char* statuses) {
    for (int k = 0; k < n; ++k) {
        const auto row = static_cast<std::size_t>(k);
        for (int o = 0; o < outputCount; ++o) outputs[o][row] = result.values[o][row];
        codes[row] = result.codes[row];
        if (statuses)
            CopyStatus(result.texts[static_cast<std::size_t>(result.statuses[row])], statuses + row * VEMRA_STATUS_SIZE,
                       VEMRA_STATUS_SIZE);
    }
}

// With no rows null pointers are accepted, as nothing is read or written through them.
template <class... Pointers>
bool AllThere(int n, const Pointers*... pointers) {
    return n == 0 || (... && (pointers != nullptr));
}

}  // namespace

extern "C" {

int vemra_forward_columns(int n, const double* glucose, const char* const* glucose_text, const double* hormone,
                          const char* const* hormone_text, const char* const* kinds, int kind_count,
                          const char* const* glucose_units, int glucose_unit_count, const char* const* hormone_units,
                          int hormone_unit_count, const double* factors, int factor_count, int check_ranges,
                          double* percent_b, double* percent_s, double* ir, int* codes, char* statuses) {
    // Only gathers pointers and counts; no array is read before the checks below have passed.
    const ForwardCall call{n,
                           glucose,
                           glucose_text,
                           hormone,
                           hormone_text,
                           {kinds, kind_count},
                           {glucose_units, glucose_unit_count},
                           {hormone_units, hormone_unit_count},
                           {factors, factor_count},
                           check_ranges != 0};
    // A refusal here leaves the outputs untouched. The number arrays are needed even if every row
    // has a text, while the text arrays and statuses may be null.
    if (n < 0 || !AllThere(n, glucose, hormone, percent_b, percent_s, ir, codes) || !call.kinds.Usable(n) ||
        !call.glucoseUnits.Usable(n) || !call.hormoneUnits.Usable(n) || !call.factors.Usable(n))
        return VEMRA_BAD_ARGUMENT;
    // No exception may cross the C interface, so a failure of any standard kind, running out of
    // memory included, becomes a return code.
    try {
        // The key must hold every input that can change the result. An argument added to the
        // function but not here would bring back the result of an earlier, different call.
        CallBytes arguments;
        arguments.Add(n);
        arguments.Add(call.checkRanges);
        arguments.AddCells(n, glucose, glucose_text);
        arguments.AddCells(n, hormone, hormone_text);
        arguments.AddSpread(call.kinds, n);
        arguments.AddSpread(call.glucoseUnits, n);
        arguments.AddSpread(call.hormoneUnits, n);
        arguments.AddSpread(call.factors, n);
        const auto result = RecentForward().Find(arguments.Bytes(), static_cast<std::size_t>(n),
                                                 [&] { return CalculateForward(call); });
        double* const outputs[3] = {percent_b, percent_s, ir};
        WriteResult(*result, n, outputs, 3, codes, statuses);
        // Says that the call itself worked; rows that could not be calculated are told by their
        // own codes, even if that is all of them.
        return VEMRA_OK;
    } catch (const std::exception&) {
        return VEMRA_BAD_ARGUMENT;
    }
}

int vemra_reverse_columns(int n, const double* percent_b, const double* percent_s, double* glucose, double* insulin,
                          double* specific_insulin, double* c_peptide, int* codes, char* statuses) {
    if (n < 0 || !AllThere(n, percent_b, percent_s, glucose, insulin, specific_insulin, c_peptide, codes))
        return VEMRA_BAD_ARGUMENT;
    try {
        CallBytes arguments;
        arguments.Add(n);
        // Each number takes the same count of bytes and every row has both, so no marks are needed
        // between them.
        for (int k = 0; k < n; ++k) {
            arguments.Add(percent_b[k]);
            arguments.Add(percent_s[k]);
        }
        const auto result = RecentReverse().Find(arguments.Bytes(), static_cast<std::size_t>(n),
                                                 [&] { return CalculateReverse(n, percent_b, percent_s); });
        double* const outputs[4] = {glucose, insulin, specific_insulin, c_peptide};
        WriteResult(*result, n, outputs, 4, codes, statuses);
        return VEMRA_OK;
    } catch (const std::exception&) {
        return VEMRA_BAD_ARGUMENT;
    }
}

}  // extern "C"
