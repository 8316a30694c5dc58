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
#include "platform/text/JsonString.h"

namespace {

using vemra::rules::Language;

// The host's tag for English, its source language.
constexpr std::string_view EnglishTag = "en-US";

// `"name": "value"`, both as JSON strings.
void AppendField(std::string& out, std::string_view name, std::string_view value) {
    vemra::text::AppendJsonString(out, name);
    out += ": ";
    vemra::text::AppendJsonString(out, value);
}

std::string FunctionIn(Language language, const vemra::rules::SheetFunction& function) {
    std::string out = "{";
    AppendField(out, "key", function.key);
    out += ", ";
    AppendField(out, "name", function.sheetName);
    out += ", ";
    AppendField(out, "description", vemra::rules::Translate(language, function.description));
    out += ", \"arguments\": [";
    bool first = true;
    for (const vemra::rules::SheetArgument& argument : function.arguments) {
        out += first ? "{" : ", {";
        first = false;
        AppendField(out, "key", argument.key);
        out += ", ";
        AppendField(out, "label", vemra::rules::Translate(language, argument.label));
        out += ", ";
        AppendField(out, "help", vemra::rules::Translate(language, argument.help));
        out += "}";
    }
    out += "]}";
    return out;
}

}  // namespace

int main() {
    std::string out = "{\"languages\": [\n";
    bool first = true;
    for (const Language language : vemra::rules::Languages()) {
        const std::string_view tag = language == Language::English ? EnglishTag : vemra::rules::LanguageBcp47(language);
        std::string functions;
        for (const vemra::rules::SheetFunction& function : vemra::rules::SheetFunctions()) {
            if (!functions.empty()) functions += ",\n  ";
            functions += FunctionIn(language, function);
        }
        out += first ? "{" : ",\n{";
        AppendField(out, "tag", tag);
        out += ", \"functions\": [\n  ";
        out += functions;
        out += "]}";
        first = false;
    }
    out += "\n]}\n";
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
