// What the calculator says to the user: message boxes and run-time failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vemra::app {

inline constexpr char AppTitle[] = "VEMRA Calculator";
inline constexpr char WindowCaption[] = "VEMRA2 Calculator";

// What Copy says when the clipboard refuses the results.
inline constexpr char CopyFailedText[] = "The results could not be copied to the clipboard. Please try again.";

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

}  // namespace vemra::app
