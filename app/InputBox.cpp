/*
 * Judges the whole text of an input box by the core's EnterableText and either refuses it or
 * replaces it with the accepted form.
 */
#include "app/InputBox.h"

#include "app/QtText.h"
#include "app/core/Calculator.h"

#include <algorithm>

namespace vemra::app {

InputValidator::InputValidator(char32_t separator, QObject* parent) : QValidator(parent), separator_(separator) {}

InputValidator::InputValidator(const rules::LocaleNumbers& numbers, QObject* parent)
    : QValidator(parent), separator_(numbers.decimalMark), numbers_(numbers) {}

QValidator::State InputValidator::validate(QString& input, int& position) const {
    const std::string text8 = ToUtf8(input);
    const auto enterable = numbers_ ? EnterableText(text8, *numbers_) : EnterableText(text8, separator_);
    if (!enterable) return Invalid;
    const QString text = FromUtf8(*enterable);
    if (text != input) {
        qsizetype leading = 0;
        while (leading < input.size() && input.at(leading).isSpace()) ++leading;
        // Moves the cursor back by the dropped leading blanks: with two of them, position 5
        // becomes 3. The clamp handles a cursor that stood within the blanks or past the end.
        position = static_cast<int>(std::clamp<qsizetype>(position - leading, 0, text.size()));
        input = text;
    }
    return Acceptable;
}

}  // namespace vemra::app
