/*
 * Builds the calculator's messages in a chosen language. A pattern is translated first and filled
 * afterwards, so that the lookup meets it with its placeholders still in place and a translation
 * can put them where its grammar needs them. A version or a folder passes through IsolatedFor
 * before it enters a sentence.
 */
#include "app/core/Messages.h"

#include "app/core/Captions.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"

namespace vemra::app {

std::string_view Translated(rules::Language language, std::string_view text) {
    return rules::Translate(language, text);
}

// A given address is returned unchanged; only the wording used for an empty one is translated.
std::string ReportRecipient(rules::Language language, std::string_view supportEmail) {
    return supportEmail.empty() ? std::string(Translated(language, NoSupportRecipient)) : std::string(supportEmail);
}

std::string ErrorReport(rules::Language language, std::string_view attempted, const RunError& error,
                        std::string_view supportEmail) {
    // The error number is carried over, so a report can be matched to its error whatever language
    // it is in.
    const RunError translated{error.number, std::string(Translated(language, error.description))};
    return ErrorReportFrom(Translated(language, attempted), translated, ReportRecipient(language, supportEmail),
                           Translated(language, PleaseReportPattern), Translated(language, CodeLabel));
}

std::string ProgramNamed(rules::Language language, std::string_view pattern) {
    return rules::FormatText(Translated(language, pattern), {{"program", AppTitle}});
}

std::string VersionText(rules::Language language, std::string_view version) {
    return rules::FormatText(Translated(language, VersionLine), {{"version", rules::IsolatedFor(language, version)}});
}

namespace {

std::string_view NotPrintedReason(rules::Language language, bool hadPrinter) {
    return Translated(language, hadPrinter ? PageNotPrintedText : NoPrinterText);
}

}  // namespace

// The path follows on a line of its own, exactly as given, whereas NotSavedAsPdfText sets the
// folder inside its sentence.
std::string SavedAsPdfText(rules::Language language, bool hadPrinter, std::string_view path) {
    return rules::FormatText(Translated(language, SavedAsPdfPattern),
                             {{"reason", NotPrintedReason(language, hadPrinter)}}) +
           "\r\n" + std::string(path);
}

std::string NotSavedAsPdfText(rules::Language language, bool hadPrinter, std::string_view folder) {
    return rules::FormatText(
        Translated(language, NotSavedAsPdfPattern),
        {{"reason", NotPrintedReason(language, hadPrinter)}, {"folder", rules::IsolatedFor(language, folder)}});
}

}  // namespace vemra::app
