// Writes the worksheet functions' help in every language as JSON, for the
// build of the add-in's configuration (build_oxt.py):
//   {"languages": [{"tag": "en-US", "functions": [{"key", "name",
//     "description", "arguments": [{"key", "label", "help"}]}]}]}
// The tags are those of the host's xml:lang; English is the first.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/rules/Language.h"
#include "engine/rules/SheetHelp.h"
#include "engine/rules/Translate.h"

namespace {

using vemra::rules::Language;

// The host's tag for English, its source language.
constexpr std::string_view EnglishTag = "en-US";

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string Field(std::string_view name, std::string_view value) {
    return Quoted(name) + ": " + Quoted(value);
}

std::string FunctionIn(Language language, const vemra::rules::SheetFunction& function) {
    std::string arguments;
    for (const vemra::rules::SheetArgument& argument : function.arguments) {
        if (!arguments.empty()) arguments += ", ";
        arguments += "{" + Field("key", argument.key) + ", " +
                     Field("label", vemra::rules::Translate(language, argument.label)) + ", " +
                     Field("help", vemra::rules::Translate(language, argument.help)) + "}";
    }
    return "{" + Field("key", function.key) + ", " + Field("name", function.sheetName) + ", " +
           Field("description", vemra::rules::Translate(language, function.description)) + ", " + Quoted("arguments") +
           ": [" + arguments + "]}";
}

}  // namespace

int main() {
    std::string out = "{\"languages\": [\n";
    bool first = true;
    for (const Language language : vemra::rules::Languages()) {
        const std::string_view tag = language == Language::English ? EnglishTag : vemra::rules::LanguageBcp47(language);
        std::string functions;
        for (const vemra::rules::SheetFunction& function : vemra::rules::SheetFunctions())
            functions += (functions.empty() ? "" : ",\n  ") + FunctionIn(language, function);
        out += std::string(first ? "" : ",\n") + "{" + Field("tag", tag) + ", \"functions\": [\n  " + functions + "]}";
        first = false;
    }
    out += "\n]}\n";
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
