/* libvemra: the steady-state model of glucose-insulin regulation for C and
 * for languages that call C (Python ctypes, R .C/.Call, Julia ccall, ...).
 *
 * Units: glucose mmol/l; insulin and specific insulin pmol/l; C-peptide
 * nmol/l; %B and %S in percent of the healthy reference (100).
 *
 * Every function returns a result code: 0 is success, anything else a
 * failure; outputs are written on every path, with VEMRA_NO_VALUE (-999.0)
 * where there is no value. The results are rounded as the calculator shows
 * them (%B, %S, glucose, insulin to 0.1; C-peptide to 0.01).
 *
 * All functions are safe to call from several threads at once: each call
 * works in its own engine work area. */
#ifndef VEMRA_H
#define VEMRA_H

#include "vemra_version.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMRA_NO_VALUE (-999.0)

/* Which hormone was measured with glucose. */
#define VEMRA_INSULIN (-1)
#define VEMRA_SPECIFIC_INSULIN 0
#define VEMRA_C_PEPTIDE 1

/* Result codes; vemra_result_text says what each means. Codes not named
 * here come from the solver: -2 limit of evaluations, -3 tolerance too small,
 * -4 no progress, -11/-12 no steady state, and those with 21 subtracted when
 * a steady state also stopped at its iteration limit. */
#define VEMRA_OK 0
#define VEMRA_RESIDUAL_TOO_LARGE (-5)
#define VEMRA_INVALID_INPUT (-6)    /* zero, negative or not a number */
#define VEMRA_GLUCOSE_TOO_HIGH (-7) /* glucose 25.2 mmol/l or more */
#define VEMRA_NON_POSITIVE_SOLUTION (-8)
#define VEMRA_ITERATION_LIMIT (-21)
#define VEMRA_BAD_ARGUMENT (-100) /* a null pointer, an unknown kind, quantity or unit, a bad factor or count */

/* The library's version, "MAJOR.MINOR.PATCH". */
const char* vemra_version(void);

/* %B and %S from fasting glucose and one hormone of the given kind. */
int vemra_forward(double glucose, double hormone, int kind, double* percent_b, double* percent_s);

/* Steady-state glucose, insulin, specific insulin and C-peptide for %B and %S. */
int vemra_reverse(double percent_b, double percent_s, double* glucose, double* insulin, double* specific_insulin,
                  double* c_peptide);

/* Vector forms, every argument a pointer so that R's .C can call them:
 * n rows, one result code per row in codes[]. Nothing is written when n is
 * NULL or negative, or an array is NULL while n > 0.
 *
 * vemra_forward_n reads one kind per row: kind has n elements, as glucose
 * and hormone do (in R, rep_len(as.integer(kind), n) for one kind). A row
 * whose kind is unknown gets VEMRA_BAD_ARGUMENT and VEMRA_NO_VALUE. This is
 * the symbol version VEMRA_1.2; programs linked against VEMRA_1, whose
 * vemra_forward_n read kind[0] for every row, keep that meaning. */
void vemra_forward_n(const int* n, const double* glucose, const double* hormone, const int* kind, double* percent_b,
                     double* percent_s, int* codes);
void vemra_reverse_n(const int* n, const double* percent_b, const double* percent_s, double* glucose, double* insulin,
                     double* specific_insulin, double* c_peptide, int* codes);

/* The calculator's rules, so that every channel takes them from here.
 * Quantities: */
#define VEMRA_QUANTITY_GLUCOSE 0
#define VEMRA_QUANTITY_INSULIN 1
#define VEMRA_QUANTITY_SPECIFIC_INSULIN 2
#define VEMRA_QUANTITY_C_PEPTIDE 3

/* What a result code means, the same text `vemra forward` prints; never NULL. */
const char* vemra_result_text(int code);

/* A quantity's unit (UTF-8, static storage): unit 0 the first unit (the
 * engine's), 1 the second; NULL when quantity or unit is out of range. */
const char* vemra_unit_text(int quantity, int unit);

/* The default factor: first unit per second unit; NaN for a bad quantity. */
double vemra_default_factor(int quantity);

/* The accepted range in the first unit, both ends included; NaN for a bad
 * quantity. */
double vemra_lower_bound(int quantity);
double vemra_upper_bound(int quantity);

/* The span of factors a person can mean for a quantity: its default factor
 * divided by 3 to the default times 3 (insulin 2.315 to 20.835), both ends
 * included; NaN for a bad quantity. A factor outside is a slip (the
 * reciprocal, another quantity's factor) that makes every result wrong. The
 * span lies inside VEMRA_LOWEST_FACTOR to VEMRA_HIGHEST_FACTOR, the outer
 * limits of any factor. This is the symbol version VEMRA_1.3. */
double vemra_lowest_factor(int quantity);
double vemra_highest_factor(int quantity);

/* The calculator's check of one entered value (NaN when nothing was
 * entered) in the given unit, with `factor` converting the second unit into
 * the first (ignored for the first unit). Returns 0 when the value is usable,
 * with the value in the first unit in *first_unit_value; else
 * VEMRA_INPUT_MISSING (*first_unit_value NaN) or VEMRA_INPUT_OUT_OF_RANGE
 * (*first_unit_value the converted value); VEMRA_FACTOR_OUT_OF_SPAN
 * (*first_unit_value NaN) for the second unit with a factor outside the
 * quantity's span (vemra_lowest_factor to vemra_highest_factor); or
 * VEMRA_BAD_ARGUMENT (*first_unit_value NaN) for a bad quantity, unit or
 * pointer, or for the second unit with a factor outside VEMRA_LOWEST_FACTOR
 * to VEMRA_HIGHEST_FACTOR (zero, negative, not a number, infinite or too far
 * from any factor between two units). */
#define VEMRA_LOWEST_FACTOR 1e-6
#define VEMRA_HIGHEST_FACTOR 1e6
#define VEMRA_INPUT_MISSING (-101)
#define VEMRA_INPUT_OUT_OF_RANGE (-102)
#define VEMRA_FACTOR_OUT_OF_SPAN (-103)
int vemra_check_input(int quantity, int unit, double value, double factor, double* first_unit_value);

/* The calculator's message for the result of that check (UTF-8, static
 * storage): the empty-value message for VEMRA_INPUT_MISSING, the range
 * message with the bounds in the first unit for VEMRA_INPUT_OUT_OF_RANGE,
 * the message that names the factor span and the usual factor for
 * VEMRA_FACTOR_OUT_OF_SPAN, "" for 0 or any other code; NULL for a bad
 * quantity. */
const char* vemra_input_message(int quantity, int check);

/* The digits the calculator shows: value rounded half away from zero to
 * `decimals` decimals (a negative count is 0), '.' as separator, written into
 * buffer with a terminating NUL. Returns the length without the NUL, or -1
 * when buffer is NULL or size too small; a value that is not finite gives "". */
int vemra_format_fixed(double value, int decimals, char* buffer, int size);

/* Whole columns as a cohort's table holds them, for spreadsheets and other
 * callers outside C: every row is read, checked and calculated as
 * `vemra batch` does it, with its status texts. This is the symbol version
 * VEMRA_1.4.
 *
 * n rows. A row's glucose is glucose_text[k] when that array is given and
 * the element is not NULL (a cell's text, read as the batch reads a cell),
 * else glucose[k] (NaN: missing; an infinity: not a number); the hormone
 * likewise. kinds, glucose_units, hormone_units and factors hold `count`
 * elements: 0 (every row takes the default), 1 (one for every row) or n (one
 * per row). A kind names the hormone in any letter case ("insulin",
 * "specific insulin", "c-peptide"; the batch's "specific-insulin" too), a
 * unit is any spelling of the batch's unit table ("mg/dl", "uU/ml", and
 * "pmol/l" for C-peptide, 1000 pmol/l = 1 nmol/l); NULL is the default:
 * insulin, the first unit. A factor converts the hormone's second unit into
 * its first and is not used for another unit; NaN is the default factor.
 * check_ranges 0
 * skips the accepted ranges.
 *
 * Per row: percent_b and percent_s as the engine gives them, ir = 100 / %S
 * unrounded, NaN where there is no number, and in codes[k] 0 or the reason:
 * VEMRA_INPUT_MISSING, VEMRA_INVALID_INPUT (a value or factor that is not a
 * number), VEMRA_INPUT_OUT_OF_RANGE, VEMRA_FACTOR_OUT_OF_SPAN,
 * VEMRA_BAD_ARGUMENT (an unknown kind or unit) or the engine's code. When
 * statuses is not NULL it receives n texts of VEMRA_STATUS_SIZE bytes each:
 * the row's status as the batch writes it ("ok", "insulin out of range
 * 20-400 pmol/l"), UTF-8 with a NUL, cut at a whole character if longer.
 *
 * Returns VEMRA_OK, or VEMRA_BAD_ARGUMENT with nothing written for a
 * negative n, a NULL array that the rows need, or a count that is not 0, 1
 * or n. The results of the last few calls are kept: a call with the same
 * arguments as one of them, such as the %S after the %B of the same cells,
 * is answered without running the model again. */
#define VEMRA_STATUS_SIZE 160
int vemra_forward_columns(int n, const double* glucose, const char* const* glucose_text, const double* hormone,
                          const char* const* hormone_text, const char* const* kinds, int kind_count,
                          const char* const* glucose_units, int glucose_unit_count, const char* const* hormone_units,
                          int hormone_unit_count, const double* factors, int factor_count, int check_ranges,
                          double* percent_b, double* percent_s, double* ir, int* codes, char* statuses);

/* The reverse direction by columns: n pairs of %B and %S (NaN: missing; an
 * infinity: not a number) give the steady-state glucose, insulin, specific
 * insulin and C-peptide, rounded as the calculator shows them, NaN where
 * there is none; codes and statuses as vemra_forward_columns writes them,
 * and its recent calls kept likewise. */
int vemra_reverse_columns(int n, const double* percent_b, const double* percent_s, double* glucose, double* insulin,
                          double* specific_insulin, double* c_peptide, int* codes, char* statuses);

#ifdef __cplusplus
}
#endif

#endif /* VEMRA_H */
