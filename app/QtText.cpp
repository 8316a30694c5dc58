/*
 * Finds the decimal mark by writing 1.1 in the user's locale, with the point as fallback when the
 * text is too short or the mark is a surrogate.
 */
#include "app/QtText.h"

#include <QLocale>

namespace vemra::app {

char32_t LocaleDecimalSeparator() {
    const QString written = QLocale().toString(1.1);
    if (written.size() < 2) return U'.';
    const QChar mark = written.at(1);
    return mark.isSurrogate() ? U'.' : char32_t{mark.unicode()};
}

}  // namespace vemra::app
