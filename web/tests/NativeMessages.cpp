// The native library's out-of-range message of every quantity, one a line in
// the order of the quantities, for the page's test to compare with what the
// page shows.
#include "vemra.h"

#include <cstdio>

int main() {
    const int quantities[] = {VEMRA_QUANTITY_GLUCOSE, VEMRA_QUANTITY_INSULIN, VEMRA_QUANTITY_SPECIFIC_INSULIN,
                              VEMRA_QUANTITY_C_PEPTIDE};
    for (const int quantity : quantities) std::printf("%s\n", vemra_input_message(quantity, VEMRA_INPUT_OUT_OF_RANGE));
    return 0;
}
