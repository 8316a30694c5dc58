// Shared pieces of the vemra command-line tool: argument handling, number
// formatting and the commands.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/rules/Language.h"

namespace vemra::cli {

// Exit statuses of every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitEngineFailure = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitWriteFailure = 1;

// Output that could not be written: a full disk, a device that takes nothing.
// Its message, what was being written and why, goes to standard error after
// "write error: ", exit status 1.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A usage error: its message goes to standard error as one line, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Arguments of one command after the command name, with the global --json
// and --lang options already taken out. Messages are in `language`: the one
// --lang names, else the environment's. A file's texts that scripts read (a
// batch's statuses) are in `given`, the --lang language, and English without it.
struct CommandLine {
    std::vector<std::string_view> args;
    bool json = false;
    rules::Language language = rules::Language::English;
    std::optional<rules::Language> given;
};

// The language of messages: the --lang option's tag, else the environment's
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); English when none has a catalogue.
// Nothing for a --lang tag that names no language of ours.
std::optional<rules::Language> MessageLanguage(std::optional<std::string_view> option,
                                               const rules::EnvironmentReader& getenv);

// The whole text as a number: decimal or exponent form with an optional sign,
// "inf", "nan"; nothing when it is not one.
std::optional<double> ToNumber(std::string_view text);

// The whole argument text must be a number; otherwise UsageError naming
// `what`, in the language.
double ParseNumber(std::string_view text, std::string_view what, rules::Language language = rules::Language::English);

// Whether a command argument is an operand rather than an option: anything
// that is a number (so "-5", "-inf" and "-nan" are operands), "-", or any text
// not starting with '-'.
bool IsOperand(std::string_view arg);

// The operands of a command that takes no options; "--" ends the options.
std::vector<std::string_view> OperandsOnly(const std::vector<std::string_view>& args, std::string_view usage,
                                           rules::Language language = rules::Language::English);

// "unknown hormone 'x'; use insulin, ...", and "--hormone needs a value;
// usage: ...", in the language.
std::string UnknownHormone(std::string_view name, rules::Language language);
std::string NeedsValue(std::string_view option, std::string_view usage, rules::Language language);

// A label followed by blanks up to the column where values start, counted in
// the columns a terminal gives its characters (two for a wide one).
std::string PaddedLabel(std::string_view label);

// UsageError for an option the command does not take, with its usage line.
[[noreturn]] void UnknownOption(std::string_view option, std::string_view usage, rules::Language language);

// The text as a message shows it on a terminal: control characters (C0,
// DEL, C1) and bytes that are not UTF-8 as \xNN, so that no input that a
// message quotes (a column, a cell, a file name) acts on the terminal.
std::string Printable(std::string_view input);

// The shortest text that reads back as the same double; JSON null when not
// finite or EngineNoValue.
std::string JsonNumber(double value);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

// Flushes and closes standard output. Nothing when all that was written to it
// arrived; otherwise why it did not.
std::optional<std::string> CloseStandardOutput();

// The value as the engine left it, with the point, or "no value" for
// EngineNoValue in the language.
std::string HumanValue(double value, int decimals, rules::Language language = rules::Language::English);

// One command: a name, its usage line and what it runs.
struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    int (*run)(const CommandLine& line);
};

int RunReverse(const CommandLine& line);
int RunForward(const CommandLine& line);
int RunBatch(const CommandLine& line);  // Batch*.cpp

}  // namespace vemra::cli
