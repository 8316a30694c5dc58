// The two quantities the user enters, with their units, conversion factors,
// accepted ranges and the texts that name them. Ranges are in the first
// unit; a value in the second unit times the factor is in the first unit.
#pragma once

#include "app/Settings.h"

#include <QString>

namespace vemra::app {

struct GlucoseQuantity {
    static constexpr char16_t firstUnit[] = u"mmol/l";
    static constexpr char16_t secondUnit[] = u"mg/dl";
    static constexpr double lower = 3.0;
    static constexpr double upper = 25.0;
    static constexpr char16_t rangeName[] = u"Glucose";
    static constexpr char16_t lowerText[] = u"3";
    static constexpr char16_t upperText[] = u"25";
    static constexpr char16_t emptyMessage[] = u"A value for glucose must be specified";
    static constexpr char16_t copyLabel[] = u"Plasma glucose";
};

struct HormoneQuantity {
    const char16_t* listEntry;  // entry of the hormone list
    const char16_t* copyLabel;  // label of the copied line
    const char16_t* firstUnit;
    const char16_t* secondUnit;
    bool Settings::*firstUnitFlag;  // true: entered in the first unit
    double Settings::*factor;       // first unit per second unit
    double lower;
    double upper;
    const char16_t* rangeName;  // subject of the range message
    const char16_t* lowerText;
    const char16_t* upperText;
    const char16_t* emptyMessage;
};

// By hormone list index: insulin, specific insulin, C-peptide.
inline constexpr HormoneQuantity kHormones[] = {
    {u"Insulin", u"Insulin", u"pmol/l", u"\u00b5U/ml", &Settings::SIInsulin, &Settings::InsConv, 20.0, 400.0,
     u"Insulin", u"20", u"400", u"A value for Insulin must be specified"},
    {u"Specific Insulin", u"Specific insulin", u"pmol/l", u"\u00b5U/ml", &Settings::SISpecificInsulin,
     &Settings::SpecInsConv, 20.0, 300.0, u"Specific insulin", u"20", u"300",
     u"A value for specific insulin must be specified"},
    {u"C-Peptide", u"C-peptide", u"nmol/l", u"ng/ml", &Settings::SICPeptide, &Settings::CPepConv, 0.2, 3.5,
     u"C-Peptide", u"0.2", u"3.5", u"A value for C-Peptide must be specified"},
};

inline constexpr int kHormoneCount = 3;

inline bool IsHormoneIndex(int index) {
    return index >= 0 && index < kHormoneCount;
}

}  // namespace vemra::app
