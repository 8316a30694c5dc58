#include "app/core/Messages.h"

#include "engine/rules/Translate.h"

namespace vemra::app {

std::string_view Translated(rules::Language language, std::string_view text) {
    return rules::Translate(language, text);
}

std::string ReportRecipient(rules::Language language, std::string_view supportEmail) {
    return supportEmail.empty() ? std::string(Translated(language, NoSupportRecipient)) : std::string(supportEmail);
}

std::string ErrorReport(rules::Language language, std::string_view attempted, const RunError& error,
                        std::string_view supportEmail) {
    const RunError translated{error.number, std::string(Translated(language, error.description))};
    return ErrorReportFrom(Translated(language, attempted), translated, ReportRecipient(language, supportEmail),
                           Translated(language, PleaseReportPattern), Translated(language, CodeLabel));
}

}  // namespace vemra::app
