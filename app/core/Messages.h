// What the calculator says to the user: message boxes and run-time failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rules/Language.h"
#include "engine/rules/TextMarks.h"

namespace vemra::app {

using rules::N_;

inline constexpr char AppTitle[] = "VEMRA Calculator";
inline constexpr char WindowCaption[] = "VEMRA2 Calculator";

// What Copy says when the clipboard refuses the results.
inline constexpr const char* CopyFailedText = N_("The results could not be copied to the clipboard. Please try again.");

// What Print says when the page did not reach a printer: why, then where it
// went instead ({path}) or where it could not go ({folder}).
inline constexpr const char* PageNotPrintedText = N_("The page could not be printed.");
inline constexpr const char* NoPrinterText = N_("No printer is available.");
// xgettext:python-brace-format
inline constexpr const char* SavedAsPdfPattern = N_("{reason} The page was saved as a PDF file instead:");
// xgettext:python-brace-format
inline constexpr const char* NotSavedAsPdfPattern =
    N_("{reason} The page could not be saved as a PDF file in {folder} either.");

enum class MessageButtons { Ok, OkCancel };
enum class MessageIcon { None, Exclamation };

// A modal message box; texts are UTF-8 and lines end in "\r\n".
struct Message {
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    std::string title;

    friend bool operator==(const Message&, const Message&) = default;
};

// A run-time failure inside a command: an error number and its description,
// shown to the user once per command in the three-line error message.
struct RunError {
    std::int32_t number = 0;
    std::string description;
};

// Error numbers of the program's own failures, in the numbering that the
// calculator's users and its support know.
inline constexpr std::int32_t ErrDivisionByZero = 11;
inline constexpr std::int32_t ErrTypeMismatch = 13;
inline constexpr std::int32_t ErrPermissionDenied = 70;

RunError TypeMismatch();
RunError DivisionByZero();
RunError PermissionDenied();

// Whom the messages that ask for a report name: the support address, or,
// when the build has none, "your system administrator".
std::string ReportRecipient(std::string_view supportEmail);

// The three lines: what was attempted, whom to tell, and "Code :" with the
// number (a blank in front unless negative), a blank and the description.
std::string ErrorReport(std::string_view attempted, const RunError& error, std::string_view supportEmail);

// The report's texts: the recipient without a support address, the second
// line's pattern and the third line's label.
inline constexpr std::string_view NoSupportRecipient = N_("your system administrator");
// xgettext:python-brace-format
inline constexpr std::string_view PleaseReportPattern = N_("Please report the following code to {recipient}");
inline constexpr std::string_view CodeLabel = N_("Code :");

// The report from its texts, in whichever language they are.
std::string ErrorReportFrom(std::string_view attempted, const RunError& error, std::string_view recipient,
                            std::string_view pleaseReportPattern, std::string_view codeLabel);

// The same in a language: `attempted`, the description and the recipient
// looked up in its catalogue (the support address stays as it is).
std::string ReportRecipient(rules::Language language, std::string_view supportEmail);
std::string ErrorReport(rules::Language language, std::string_view attempted, const RunError& error,
                        std::string_view supportEmail);

// What Print says in a language when the page went to the PDF file at
// `path` instead of a printer, or could not go to `folder` either;
// `hadPrinter` tells why: a printer that failed, or none.
std::string SavedAsPdfText(rules::Language language, bool hadPrinter, std::string_view path);
std::string NotSavedAsPdfText(rules::Language language, bool hadPrinter, std::string_view folder);

// A message's or caption's text in a language: its translation, or the text.
std::string_view Translated(rules::Language language, std::string_view text);

}  // namespace vemra::app
