// The core's UTF-8 texts as the Qt window shows them, and the user's decimal
// separator as the Qt locale gives it.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vemra::app {

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// The character the user's locale puts between integer and fraction digits:
// the second character of 1.1 written in the locale's number format.
char32_t LocaleDecimalSeparator();

}  // namespace vemra::app
