// The setup program's own texts, beside those of its pages, which the setup
// system brings in each language: each by the name the script uses
// ($(name)), with the script's expression for each placeholder. The
// setup's include of language strings is written from this table and the
// catalogues (MakeSetupTexts.cpp).
#pragma once

#include "engine/rules/TextMarks.h"

namespace vemra::setup {

using rules::N_;

struct SetupText {
    const char* name;
    const char* text;
};

inline constexpr SetupText SetupTexts[] = {
    // TRANSLATORS: the tick box on the setup's last page.
    // xgettext:python-brace-format
    {"StartProgramText", N_("Start {product}")},
    {"NoFolder32Text", N_("The program files folder of 32-bit programs is not known.")},
    // xgettext:python-brace-format
    {"RemovingComponentSetupText", N_("Removing the component-only setup from {folder}")},
    // xgettext:python-brace-format
    {"RegisteringFailedText", N_("Registering {library} failed")},
    // xgettext:python-brace-format
    {"StaysRegisteredText", N_("VEMRACore stays registered for {file}")},
    // xgettext:python-brace-format
    {"Only32BitText", N_("This setup program is for 32-bit Windows. On 64-bit Windows, run {setup}.")},
};

// What the script writes for each placeholder: its defines and variables.
struct SetupPlaceholder {
    const char* name;
    const char* expression;
};

inline constexpr SetupPlaceholder SetupPlaceholders[] = {
    {"product", "${PRODUCT}"},           {"folder", "$0"},        {"file", "$0"},
    {"library", "$INSTDIR\\${LIBRARY}"}, {"setup", "${SETUP64}"},
};

}  // namespace vemra::setup
