// The C face of the engine. Each call runs in a work area of its own on the
// stack, so calls from several threads never share state; the engine's
// process-wide work area is not used here.
#include "vemra.h"

#include "engine/Engine.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/ResultText.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>

// Two steps are needed because # takes its argument unexpanded. The outer macro expands
// VEMRA_VERSION_MAJOR to its number first; with # alone the text would be the macro's name.
#define VEMRA_STRINGIFY2(x) #x
#define VEMRA_STRINGIFY(x) VEMRA_STRINGIFY2(x)

namespace {

// The compiler joins the adjacent literals, so 1, 2 and 3 would give "1.2.3". The result is
// static, and a caller may keep the pointer.
constexpr const char* Version = VEMRA_STRINGIFY(VEMRA_VERSION_MAJOR) "." VEMRA_STRINGIFY(
    VEMRA_VERSION_MINOR) "." VEMRA_STRINGIFY(VEMRA_VERSION_PATCH);

// The C header repeats the engine's values as plain constants. Codes are returned unchanged and
// kinds are cast directly, so a value that changed on one side would silently change its meaning;
// these lines turn that into a build error.
static_assert(VEMRA_NO_VALUE == vemra::EngineNoValue);
static_assert(VEMRA_INSULIN == static_cast<int>(vemra::HormoneKind::Insulin));
static_assert(VEMRA_SPECIFIC_INSULIN == static_cast<int>(vemra::HormoneKind::SpecificInsulin));
static_assert(VEMRA_C_PEPTIDE == static_cast<int>(vemra::HormoneKind::CPeptide));
static_assert(VEMRA_OK == vemra::ResultOk);
static_assert(VEMRA_RESIDUAL_TOO_LARGE == vemra::ResultResidualTooLarge);
static_assert(VEMRA_INVALID_INPUT == vemra::ResultInvalidInput);
static_assert(VEMRA_GLUCOSE_TOO_HIGH == vemra::ResultGlucoseTooHigh);
static_assert(VEMRA_NON_POSITIVE_SOLUTION == vemra::ResultNonPositiveSolution);
static_assert(VEMRA_ITERATION_LIMIT == vemra::ResultIterationLimit);
static_assert(VEMRA_BAD_ARGUMENT == vemra::ResultBadArgument);
static_assert(VEMRA_INPUT_MISSING == vemra::ResultInputMissing);
static_assert(VEMRA_INPUT_OUT_OF_RANGE == vemra::ResultInputOutOfRange);

static_assert(VEMRA_LOWEST_FACTOR == vemra::rules::LowestFactor);
static_assert(VEMRA_HIGHEST_FACTOR == vemra::rules::HighestFactor);
// Quantities are cast to the engine's enum and also index the message arrays below, so the numbers
// must agree.
static_assert(VEMRA_QUANTITY_GLUCOSE == static_cast<int>(vemra::rules::Quantity::Glucose));
static_assert(VEMRA_QUANTITY_INSULIN == static_cast<int>(vemra::rules::Quantity::Insulin));
static_assert(VEMRA_QUANTITY_SPECIFIC_INSULIN == static_cast<int>(vemra::rules::Quantity::SpecificInsulin));
static_assert(VEMRA_QUANTITY_C_PEPTIDE == static_cast<int>(vemra::rules::Quantity::CPeptide));

// Stands for no number in the rule functions and in vemra_check_input, while the calculations use
// VEMRA_NO_VALUE.
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

bool KnownKind(int kind) {
    // Relies on the kinds being consecutive, with insulin lowest and C-peptide highest. A kind
    // added outside that span would be refused here.
    return kind >= VEMRA_INSULIN && kind <= VEMRA_C_PEPTIDE;
}

void Fill(double value, double* a, double* b) {
    // Each pointer is tested on its own, because this runs when one of the outputs may be the null
    // that caused the refusal.
    if (a) *a = value;
    if (b) *b = value;
}

// Must hold before UnitNumbered's result is dereferenced, as reading an empty optional is
// undefined.
bool KnownUnit(int unit) {
    return vemra::rules::UnitNumbered(unit).has_value();
}

const vemra::rules::QuantityRule* RuleOf(int quantity) {
    // The number is checked before the cast, so RuleFor receives a real quantity. Callers use the
    // null return to recognise a bad one.
    if (!vemra::rules::IsQuantity(quantity)) return nullptr;
    return &vemra::rules::RuleFor(static_cast<vemra::rules::Quantity>(quantity));
}

// The four range messages in the first unit, made once and kept for callers
// that hold on to the pointer.
const std::string& FirstUnitRangeMessage(int quantity) {
    // A local static is built on the first call, and the language makes other threads wait until
    // it is finished, so no lock is needed. The strings then stay unchanged, which keeps the
    // pointers handed out from them valid.
    static const std::array<std::string, vemra::rules::QuantityCount> messages = [] {
        std::array<std::string, vemra::rules::QuantityCount> made;
        for (int q = 0; q < vemra::rules::QuantityCount; ++q)
            made[q] =
                *vemra::rules::RangeMessage(static_cast<vemra::rules::Quantity>(q), vemra::rules::Unit::First, 1.0);
        return made;
    }();
    // The index is not checked here; vemra_input_message calls RuleOf first.
    return messages[quantity];
}

// The four factor refusals, made once and kept likewise.
const std::string& FactorRefusal(int quantity) {
    static const std::array<std::string, vemra::rules::QuantityCount> messages = [] {
        std::array<std::string, vemra::rules::QuantityCount> made;
        // The full qualification selects the engine's function of the same name, which makes one
        // message; the unqualified name would mean this function.
        for (int q = 0; q < vemra::rules::QuantityCount; ++q)
            made[q] = vemra::rules::FactorRefusal(static_cast<vemra::rules::Quantity>(q));
        return made;
    }();
    return messages[quantity];
}

// A count that is not negative, and every array there when there are rows.
template <class... Arrays>
bool UsableRows(const int* n, const Arrays*... arrays) {
    // The order matters: n is tested before it is read, and a count of 0 accepts null arrays
    // because the loops then do not run. A count of -1 fails whatever the arrays are.
    return n && *n >= 0 && (*n == 0 || (... && (arrays != nullptr)));
}

}  // namespace

extern "C" {

const char* vemra_version(void) {
    return Version;
}

int vemra_forward(double glucose, double hormone, int kind, double* percent_b, double* percent_s) {
    // Comes first because the outputs are dereferenced and the kind is cast below. Glucose and
    // hormone are not examined here; the engine judges them and returns the code.
    if (!percent_b || !percent_s || !KnownKind(kind)) {
        Fill(VEMRA_NO_VALUE, percent_b, percent_s);
        return VEMRA_BAD_ARGUMENT;
    }
    // The braces clear the work area, so nothing from an earlier call can influence this one.
    vemra::EngineState state{};
    return vemra::CalcForward(state, glucose, hormone, static_cast<vemra::HormoneKind>(kind), *percent_b, *percent_s);
}

int vemra_reverse(double percent_b, double percent_s, double* glucose, double* insulin, double* specific_insulin,
                  double* c_peptide) {
    // All four outputs are required, even by a caller interested in one of them.
    if (!glucose || !insulin || !specific_insulin || !c_peptide) {
        Fill(VEMRA_NO_VALUE, glucose, insulin);
        Fill(VEMRA_NO_VALUE, specific_insulin, c_peptide);
        return VEMRA_BAD_ARGUMENT;
    }
    vemra::EngineState state{};
    return vemra::CalcReverse(state, percent_b, percent_s, *glucose, *insulin, *specific_insulin, *c_peptide);
}

void vemra_forward_n(const int* n, const double* glucose, const double* hormone, const int* kind, double* percent_b,
                     double* percent_s, int* codes) {
    // An unusable call returns without touching the outputs or codes, so a caller cannot learn of
    // it from the function.
    if (!UsableRows(n, glucose, hormone, kind, percent_b, percent_s, codes)) return;
    // A row that fails records its code, and the loop goes on with the next row.
    for (int k = 0; k < *n; ++k)
        codes[k] = vemra_forward(glucose[k], hormone[k], kind[k], &percent_b[k], &percent_s[k]);
}

// The vector form of the first interface (VEMRA_1), kept for programs linked
// against it: its kind is one value for every row.
void VemraForwardRowsOfOneKind(const int* n, const double* glucose, const double* hormone, const int* kind,
                               double* percent_b, double* percent_s, int* codes) {
    if (!UsableRows(n, glucose, hormone, kind, percent_b, percent_s, codes)) return;
    // Reads *kind for each row, since an older caller may pass the address of a single int.
    for (int k = 0; k < *n; ++k) codes[k] = vemra_forward(glucose[k], hormone[k], *kind, &percent_b[k], &percent_s[k]);
}
#if defined(__ELF__)
// The single @ attaches this function to the old version of the name without making it the
// default, so programs linked earlier find it and new links do not. The directive names the symbol
// as written, which requires C linkage: a mangled name or one in the unnamed namespace would not
// match.
__asm__(".symver VemraForwardRowsOfOneKind,vemra_forward_n@VEMRA_1");
#endif

void vemra_reverse_n(const int* n, const double* percent_b, const double* percent_s, double* glucose, double* insulin,
                     double* specific_insulin, double* c_peptide, int* codes) {
    if (!UsableRows(n, percent_b, percent_s, glucose, insulin, specific_insulin, c_peptide, codes)) return;
    for (int k = 0; k < *n; ++k)
        codes[k] =
            vemra_reverse(percent_b[k], percent_s[k], &glucose[k], &insulin[k], &specific_insulin[k], &c_peptide[k]);
}

const char* vemra_result_text(int code) {
    // The text is returned as a bare pointer, so what ResultText refers to must end in a NUL and
    // outlive the call.
    return vemra::rules::ResultText(code).data();
}

const char* vemra_unit_text(int quantity, int unit) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    // Both checks come before the dereferences below; a bad quantity or unit gives null.
    if (!rule || !KnownUnit(unit)) return nullptr;
    return vemra::rules::UnitText(*rule, *vemra::rules::UnitNumbered(unit)).data();
}

double vemra_default_factor(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule ? rule->defaultFactor : NotANumber;
}

double vemra_lower_bound(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule ? rule->lower : NotANumber;
}

double vemra_upper_bound(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule ? rule->upper : NotANumber;
}

double vemra_lowest_factor(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    // The span comes from FactorSpanOf and not from a field of the rule, unlike the usual factor
    // and the bounds.
    return rule ? vemra::rules::FactorSpanOf(rule->quantity).lowest : NotANumber;
}

double vemra_highest_factor(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule ? vemra::rules::FactorSpanOf(rule->quantity).highest : NotANumber;
}

int vemra_check_input(int quantity, int unit, double value, double factor, double* first_unit_value) {
    // Set before any check, so each refusal below leaves NaN behind without having to write it.
    if (first_unit_value) *first_unit_value = NotANumber;
    if (!first_unit_value || !RuleOf(quantity) || !KnownUnit(unit)) return VEMRA_BAD_ARGUMENT;
    const auto named = *vemra::rules::UnitNumbered(unit);
    const auto checkedQuantity = static_cast<vemra::rules::Quantity>(quantity);
    // A value in the first unit skips the factor checks, so an insulin of 60 pmol/l passes even
    // with a factor of -1.
    if (named == vemra::rules::Unit::Second) {
        // The outer limits go first: 1e308 is a bad argument, while 18 for glucose passes them and
        // is then refused as out of span. Both come before the value is looked at, so a bad factor
        // is reported even when the value is missing.
        if (!vemra::rules::IsWithinFactorLimits(factor)) return VEMRA_BAD_ARGUMENT;
        if (!vemra::rules::IsPlausibleFactor(checkedQuantity, factor)) return VEMRA_FACTOR_OUT_OF_SPAN;
    }
    const auto checked = vemra::rules::CheckInput(checkedQuantity, named, value, factor);
    *first_unit_value = checked.firstUnitValue;
    // The converted value is already stored, so a caller gets it along with the out-of-range code:
    // glucose 25.2 returns 25.2.
    switch (checked.status) {
        case vemra::rules::InputStatus::Missing:
            return VEMRA_INPUT_MISSING;
        case vemra::rules::InputStatus::OutOfRange:
            return VEMRA_INPUT_OUT_OF_RANGE;
        default:
            return VEMRA_OK;
    }
}

const char* vemra_input_message(int quantity, int check) {
    if (!RuleOf(quantity)) return nullptr;
    if (check == VEMRA_INPUT_MISSING)
        return vemra::rules::MissingMessage(static_cast<vemra::rules::Quantity>(quantity)).data();
    // The range is given in the first unit, even if the value was entered in the second.
    if (check == VEMRA_INPUT_OUT_OF_RANGE) return FirstUnitRangeMessage(quantity).c_str();
    if (check == VEMRA_FACTOR_OUT_OF_SPAN) return FactorRefusal(quantity).c_str();
    // Null means an unknown quantity; an empty text means there is nothing to say about this code.
    return "";
}

int vemra_format_fixed(double value, int decimals, char* buffer, int size) {
    // Every decimal takes a character, so a count the buffer cannot hold is
    // refused before any digits are made.
    if (!buffer || size <= 0 || decimals >= size) return -1;
    const std::string text = vemra::format::FormatFixed(value, decimals);
    // The text's length is known just now, because digits before the point also take room: 102.8
    // with one decimal passes the check above at size 5 but leaves no byte for the NUL.
    if (text.size() >= static_cast<std::size_t>(size)) return -1;
    // The extra byte copies the NUL, which the returned length leaves out.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // extern "C"
