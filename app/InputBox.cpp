#include "app/InputBox.h"

#include <algorithm>

namespace vemra::app {

bool IsAdmittedCharacter(QChar c, QChar separator) {
    return (c >= u'0' && c <= u'9') || c == separator;
}

bool IsEnterableText(const QString& text, QChar separator) {
    if (text.size() > kInputMaxLength) return false;
    for (const QChar c : text)
        if (!IsAdmittedCharacter(c, separator)) return false;
    return text.count(separator) <= 1;
}

InputValidator::InputValidator(QChar separator, QObject* parent) : QValidator(parent), separator_(separator) {}

QValidator::State InputValidator::validate(QString& input, int& position) const {
    const QString trimmed = input.trimmed();
    if (!IsEnterableText(trimmed, separator_)) return Invalid;
    if (trimmed.size() != input.size()) {
        qsizetype leading = 0;
        while (leading < input.size() && input.at(leading).isSpace()) ++leading;
        position = static_cast<int>(std::clamp<qsizetype>(position - leading, 0, trimmed.size()));
        input = trimmed;
    }
    return Acceptable;
}

}  // namespace vemra::app
