#include "app/core/Messages.h"

#include "engine/rules/FormatText.h"

namespace vemra::app {

RunError TypeMismatch() {
    return {ErrTypeMismatch, N_("Type mismatch")};
}

RunError DivisionByZero() {
    return {ErrDivisionByZero, N_("Division by zero")};
}

RunError PermissionDenied() {
    return {ErrPermissionDenied, N_("Permission denied")};
}

std::string ReportRecipient(std::string_view supportEmail) {
    return supportEmail.empty() ? std::string(NoSupportRecipient) : std::string(supportEmail);
}

std::string ErrorReport(std::string_view attempted, const RunError& error, std::string_view supportEmail) {
    return ErrorReportFrom(attempted, error, ReportRecipient(supportEmail), PleaseReportPattern, CodeLabel);
}

std::string ErrorReportFrom(std::string_view attempted, const RunError& error, std::string_view recipient,
                            std::string_view pleaseReportPattern, std::string_view codeLabel) {
    std::string report(attempted);
    report += "\r\n";
    report += rules::FormatText(pleaseReportPattern, {{"recipient", recipient}});
    report += "\r\n";
    report += codeLabel;
    if (error.number >= 0) report += ' ';
    report += std::to_string(error.number);
    report += ' ';
    report += error.description;
    return report;
}

}  // namespace vemra::app
