// What the glucose and hormone boxes may hold: digits with at most one
// decimal separator, at most five characters. The key filter admits typed
// characters by these rules, and the validator holds every other way text
// enters a box to them (paste, drag and drop, input methods, undo).
#pragma once

#include <QString>
#include <QValidator>

namespace vemra::app {

inline constexpr int kInputMaxLength = 5;

// A digit "0" to "9" or the separator, compared code by code.
bool IsAdmittedCharacter(QChar c, QChar separator);

// A text the box may hold: admitted characters only, at most one separator,
// at most kInputMaxLength characters. The empty text is one.
bool IsEnterableText(const QString& text, QChar separator);

// Refuses any change that would leave an input box with a text it may not
// hold; the box then keeps the text it had. A value pasted or dropped with
// blanks or line ends around it (a spreadsheet cell) is taken without them.
// Nothing is cut to fit: "123456789.5" or "-1e5" is refused whole rather
// than entered as some other number.
class InputValidator final : public QValidator {
public:
    InputValidator(QChar separator, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    QChar separator_;
};

}  // namespace vemra::app
