#include "app/core/WindowLanguage.h"

#include "engine/rules/DecimalText.h"

namespace vemra::app {

rules::LocaleNumbers WindowNumbers(rules::Language language, char32_t regionalSeparator) {
    rules::LocaleNumbers numbers = rules::NumbersOf(language);
    if (language != rules::Language::English) return numbers;
    numbers.decimalMark = regionalSeparator;
    // With a comma as the mark the point groups, as in the languages that
    // write a comma.
    numbers.groupSeparator = rules::OtherDecimalMark(regionalSeparator).value_or(numbers.groupSeparator);
    return numbers;
}

}  // namespace vemra::app
