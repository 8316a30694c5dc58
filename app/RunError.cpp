/*
 * Joins an error's number and description into the message shown to the user.
 */
#include "app/RunError.h"

#include "app/AppConfig.h"

namespace vemra::app {

QString ErrorReport(const QString& attempted, const RunError& error) {
    // A minus sign takes the blank's place: "Code : 13" but "Code :-5".
    const QString number = (error.number < 0 ? QString() : QStringLiteral(" ")) + QString::number(error.number);
    return attempted + QStringLiteral("\r\nPlease report the following code to ") + QString::fromUtf8(kSupportEmail) +
           QStringLiteral("\r\nCode :") + number + QStringLiteral(" ") + error.description;
}

}  // namespace vemra::app
