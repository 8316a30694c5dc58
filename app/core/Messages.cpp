#include "app/core/Messages.h"

namespace vemra::app {

RunError TypeMismatch() {
    return {ErrTypeMismatch, "Type mismatch"};
}

RunError DivisionByZero() {
    return {ErrDivisionByZero, "Division by zero"};
}

RunError PermissionDenied() {
    return {ErrPermissionDenied, "Permission denied"};
}

std::string ReportRecipient(std::string_view supportEmail) {
    return supportEmail.empty() ? std::string("your system administrator") : std::string(supportEmail);
}

std::string ErrorReport(std::string_view attempted, const RunError& error, std::string_view supportEmail) {
    std::string report(attempted);
    report += "\r\nPlease report the following code to ";
    report += ReportRecipient(supportEmail);
    report += "\r\nCode :";
    if (error.number >= 0) report += ' ';
    report += std::to_string(error.number);
    report += ' ';
    report += error.description;
    return report;
}

}  // namespace vemra::app
