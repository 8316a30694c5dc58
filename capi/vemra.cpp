// The C face of the engine. Each call runs in a work area of its own on the
// stack, so calls from several threads never share state; the engine's
// process-wide work area is not used here.
#include "vemra.h"

#include "engine/Engine.h"

#define VEMRA_STRINGIFY2(x) #x
#define VEMRA_STRINGIFY(x) VEMRA_STRINGIFY2(x)

namespace {

constexpr const char* Version = VEMRA_STRINGIFY(VEMRA_VERSION_MAJOR) "." VEMRA_STRINGIFY(
    VEMRA_VERSION_MINOR) "." VEMRA_STRINGIFY(VEMRA_VERSION_PATCH);

static_assert(VEMRA_NO_VALUE == vemra::EngineNoValue);
static_assert(VEMRA_INSULIN == static_cast<int>(vemra::HormoneKind::Insulin));
static_assert(VEMRA_SPECIFIC_INSULIN == static_cast<int>(vemra::HormoneKind::SpecificInsulin));
static_assert(VEMRA_C_PEPTIDE == static_cast<int>(vemra::HormoneKind::CPeptide));
static_assert(VEMRA_INVALID_INPUT == vemra::ResultInvalidInput);
static_assert(VEMRA_GLUCOSE_TOO_HIGH == vemra::ResultGlucoseTooHigh);
static_assert(VEMRA_ITERATION_LIMIT == vemra::ResultIterationLimit);

bool KnownKind(int kind) {
    return kind >= VEMRA_INSULIN && kind <= VEMRA_C_PEPTIDE;
}

void Fill(double value, double* a, double* b) {
    if (a) *a = value;
    if (b) *b = value;
}

}  // namespace

extern "C" {

const char* vemra_version(void) {
    return Version;
}

int vemra_forward(double glucose, double hormone, int kind, double* percent_b, double* percent_s) {
    if (!percent_b || !percent_s || !KnownKind(kind)) {
        Fill(VEMRA_NO_VALUE, percent_b, percent_s);
        return VEMRA_BAD_ARGUMENT;
    }
    vemra::EngineState state{};
    return vemra::CalcForward(state, glucose, hormone, static_cast<vemra::HormoneKind>(kind), *percent_b, *percent_s);
}

int vemra_reverse(double percent_b, double percent_s, double* glucose, double* insulin, double* specific_insulin,
                  double* c_peptide) {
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
    if (!n || *n < 0 || (*n > 0 && (!glucose || !hormone || !kind || !percent_b || !percent_s || !codes))) return;
    for (int k = 0; k < *n; ++k) codes[k] = vemra_forward(glucose[k], hormone[k], *kind, &percent_b[k], &percent_s[k]);
}

void vemra_reverse_n(const int* n, const double* percent_b, const double* percent_s, double* glucose, double* insulin,
                     double* specific_insulin, double* c_peptide, int* codes) {
    if (!n || *n < 0 ||
        (*n > 0 && (!percent_b || !percent_s || !glucose || !insulin || !specific_insulin || !c_peptide || !codes)))
        return;
    for (int k = 0; k < *n; ++k)
        codes[k] =
            vemra_reverse(percent_b[k], percent_s[k], &glucose[k], &insulin[k], &specific_insulin[k], &c_peptide[k]);
}

}  // extern "C"
