// What the glucose and hormone boxes may hold when text enters them other
// than by a typed character (paste, drag and drop, input methods, undo): the
// core's rule for typed characters, held by a validator.
#pragma once

#include "app/core/WindowLanguage.h"

#include <QValidator>
#include <optional>

namespace vemra::app {

// Refuses any change that would leave an input box with a text it may not
// hold; the box then keeps the text it had. A value pasted or dropped with
// blanks or line ends around it (a spreadsheet cell) is taken without them,
// and the other decimal mark as the user's separator.
class InputValidator final : public QValidator {
public:
    InputValidator(char32_t separator, QObject* parent);
    // In a language's numbers: its digits and mark written for the others.
    InputValidator(const rules::LocaleNumbers& numbers, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    char32_t separator_;
    std::optional<rules::LocaleNumbers> numbers_;
};

}  // namespace vemra::app
