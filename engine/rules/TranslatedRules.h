// The rules' texts in a language: the same texts as the functions of the
// same names without a language give in English, from the catalogues.
// Quantity names, bounds and units are put in the language's patterns; in a
// right-to-left language the numbers and units are isolated.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/rules/Censored.h"
#include "engine/rules/Language.h"
#include "engine/rules/LocaleNumbers.h"
#include "engine/rules/PageLink.h"
#include "engine/rules/Quantities.h"

namespace vemra::rules {

std::string ResultText(Language language, int code);
std::string NoSolutionStatus(Language language, int code);
std::optional<std::string> RangeMessage(Language language, Quantity quantity, Unit unit, double factor,
                                        std::string_view decimalSeparator = ".");
// The same for a face that writes numbers in the language's locale
// (LocaleNumbers): the bounds in its mark and digits, in both units.
std::optional<std::string> RangeMessage(Language language, Quantity quantity, Unit unit, double factor,
                                        const LocaleNumbers& numbers);

// FactorText, FactorSpanText and FactorRefusal in the language, the numbers
// in its locale's mark and digits and isolated where it is written right to
// left.
std::string FactorText(Language language, double factor, const LocaleNumbers& numbers);
std::string FactorSpanText(Language language, Quantity quantity, const LocaleNumbers& numbers);
std::string FactorRefusal(Language language, Quantity quantity, const LocaleNumbers& numbers);

// `quantityName` is the English name the rules hold (a QuantityRule's
// batchName); it is translated here.
std::string CensoredStatus(Language language, std::string_view quantityName, const CensoredValue& value);
std::string FactorSpanText(Language language, Quantity quantity, std::string_view decimalSeparator = ".");
std::string FactorRefusal(Language language, Quantity quantity, std::string_view decimalSeparator = ".");
// The page's link read with its messages in the language.
PageLink ReadPageLink(Language language, std::string_view link, Quantity hormoneInUse);

// The language with the catalogues' lookup, for the rules that take a
// TextLanguage (CellRules.h: a cell's status, a column's unit refusal).
TextLanguage TextsIn(Language language);

}  // namespace vemra::rules
