/*
 * Sorts command arguments into operands and options, reads numbers strictly, and shapes text and
 * numbers for a terminal or for JSON. One strict number parser serves both the error-throwing read
 * and the operand test, so what counts as a number is the same in both. Bad arguments leave as
 * UsageError with a translated message, and callers need no error check. Closing standard output
 * is the one step with a lasting effect and must follow the last print.
 */
#include "Cli.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"
#include "platform/text/Utf8Text.h"

namespace vemra::cli {

using rules::N_;

std::optional<rules::Language> MessageLanguage(std::optional<std::string_view> option,
                                               const rules::EnvironmentReader& getenv) {
    // A --lang tag settles the matter: an unknown one gives nothing instead of falling back to the
    // environment.
    if (option) return rules::LanguageOfTag(*option);
    return rules::ChooseLanguage(rules::EnvironmentLanguages(getenv));
}

// from_chars ignores the locale and skips no blanks, so "1,5" and " 5" are refused everywhere.
std::optional<double> ToNumber(std::string_view text) {
    // from_chars takes a minus sign only; a plus sign is as good.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // `ptr != end` refuses trailing text as in "5x"; `ec` also refuses a number too large for a
    // double, such as "1e999".
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

double ParseNumber(std::string_view text, std::string_view what, rules::Language language) {
    if (const auto value = ToNumber(text)) return *value;
    // xgettext:python-brace-format
    // TRANSLATORS: {what} is an operand's or an option's name as written (GLUCOSE, --insulin-conv).
    throw UsageError(rules::FormatText(rules::Translate(language, N_("{what} must be a number, not '{text}'")),
                                       {{"what", what}, {"text", text}}));
}

void UnknownOption(std::string_view option, std::string_view usage, rules::Language language) {
    // xgettext:python-brace-format
    throw UsageError(rules::FormatText(rules::Translate(language, N_("unknown option '{option}'; usage: {usage}")),
                                       {{"option", option}, {"usage", usage}}));
}

bool IsOperand(std::string_view arg) {
    return !arg.starts_with('-') || arg == "-" || ToNumber(arg).has_value();
}

std::vector<std::string_view> OperandsOnly(const std::vector<std::string_view>& args, std::string_view usage,
                                           rules::Language language) {
    // Views into the caller's argument text, valid only as long as that text is.
    std::vector<std::string_view> operands;
    bool optionsEnded = false;
    for (const std::string_view arg : args) {
        // Only the first "--" is dropped; a later one is an operand like any other text.
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (optionsEnded || IsOperand(arg))
            operands.push_back(arg);
        else
            UnknownOption(arg, usage, language);
    }
    return operands;
}

namespace {

constexpr char32_t Delete = 0x7F;
constexpr char32_t LastC1 = 0x9F;
constexpr std::size_t C1Length = 2;  // U+0080 to U+009F as UTF-8

// Writes two hex digits, so `value` must be below 0x100: 0x1B becomes \x1B.
void AppendEscaped(std::string& out, unsigned value) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += Hex[value >> 4 & 0xF];
    out += Hex[value & 0xF];
}

}  // namespace

std::string Printable(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t k = 0; k < input.size();) {
        const auto byte = static_cast<unsigned char>(input[k]);
        const std::size_t length = text::Utf8CharacterLength(input, k);
        // Length 0 means no valid character starts here. Only this byte is escaped and the scan
        // resumes at the next, so readable text after a bad byte survives.
        if (length == 0 || byte < 0x20 || byte == Delete) {
            AppendEscaped(out, byte);
            ++k;
            continue;
        }
        // The second byte is read only for a two-byte character, which keeps the index inside the
        // input.
        const auto second = length == C1Length ? static_cast<unsigned char>(input[k + 1]) : 0u;
        // Puts the code point together: C2 9B gives 0x80 | 0x1B = 0x9B, a C1 control, and is
        // escaped; C3 A9 gives 0xE9 and is kept.
        const unsigned c1 = (byte & 0x1Fu) << 6 | (second & 0x3Fu);
        if (length == C1Length && c1 <= LastC1)
            AppendEscaped(out, c1);
        else
            out.append(input.substr(k, length));
        k += length;
    }
    return out;
}

std::string JsonNumber(double value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value) || value == EngineNoValue) return "null";
    // The shortest form of a double takes at most 24 characters.
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? ptr : buffer);
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + '"';
}

std::optional<std::string> CloseStandardOutput() {
    // An error flag left by an earlier write that failed is lost output even
    // when the last flush goes through.
    const bool lostEarlier = std::ferror(stdout) != 0;
    // Cleared so that an error number left by some earlier call is not given as the reason for
    // this failure.
    errno = 0;
    // Closing flushes what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(stdout) == 0;
    if (closed && !lostEarlier) return std::nullopt;
    return errno != 0 ? std::strerror(errno) : "part of standard output was lost";
}

namespace {

// The column where a line's value starts after its label.
constexpr std::size_t ValueColumn = 18;

// The ranges of characters that a terminal shows two columns wide: the
// East Asian scripts and the full-width forms.
struct WideRange {
    char32_t first;
    char32_t last;
};
constexpr WideRange WideRanges[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
};

std::size_t ColumnsOf(char32_t c) {
    for (const WideRange& range : WideRanges)
        if (c >= range.first && c <= range.last) return 2;
    return 1;
}

std::size_t DisplayWidth(std::string_view label) {
    std::size_t width = 0;
    // DecodeUtf8 moves `k` past the character it reads; the loop has no other step.
    for (std::size_t k = 0; k < label.size();) width += ColumnsOf(text::DecodeUtf8(label, k));
    return width;
}

}  // namespace

std::string PaddedLabel(std::string_view label) {
    const std::size_t width = DisplayWidth(label);
    // "Glucose" is 7 columns wide and gets 11 blanks. A label of 18 columns or more still gets
    // one, so it never touches its value.
    return std::string(label) + std::string(width < ValueColumn ? ValueColumn - width : 1, ' ');
}

std::string HumanValue(double value, int decimals, rules::Language language) {
    // Tested before formatting, or the marker would be printed as if it were a measured number.
    if (value == EngineNoValue) return std::string(rules::Translate(language, N_("no value")));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace vemra::cli
