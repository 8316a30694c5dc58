// Writes the setup program's include of language strings: each of its own
// texts (SetupTexts.h) in every language of the catalogues, as the setup
// system's LangString lines, with the script's expressions in place of the
// placeholders. Usage: vemra_makesetuptexts OUTPUT.nsh
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/FormatText.h"
#include "engine/rules/Language.h"
#include "engine/rules/Translate.h"
#include "windows/installer/SetupTexts.h"

namespace {

using vemra::rules::Language;

// The setup system's name of each language's table, as its language files
// define it (${LANG_...}).
struct SetupLanguage {
    Language language;
    const char* table;
};

constexpr SetupLanguage SetupLanguages[] = {
    {Language::English, "ENGLISH"},
    {Language::German, "GERMAN"},
    {Language::French, "FRENCH"},
    {Language::Spanish, "SPANISH"},
    {Language::ChineseSimplified, "SIMPCHINESE"},
    {Language::Arabic, "ARABIC"},
};
static_assert(std::size(SetupLanguages) == vemra::rules::LanguageCount);

// The translation as the script language quotes it: '$' doubled and '"'
// escaped, so that only the placeholders' expressions are expanded.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '$')
            out += "$$";
        else if (c == '"')
            out += "$\\\"";
        else
            out += c;
    }
    return out;
}

std::string ScriptText(Language language, const char* text) {
    std::vector<vemra::rules::TextArgument> arguments;
    for (const auto& placeholder : vemra::setup::SetupPlaceholders)
        arguments.push_back({placeholder.name, placeholder.expression});
    return vemra::rules::FormatText(Escaped(vemra::rules::Translate(language, text)), arguments);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vemra_makesetuptexts OUTPUT.nsh\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    // A byte-order mark: the setup compiler reads the file as UTF-8.
    out << "\xEF\xBB\xBF; Written by vemra_makesetuptexts from the catalogues; do not edit.\n";
    for (const auto& text : vemra::setup::SetupTexts)
        for (const SetupLanguage& language : SetupLanguages)
            out << "LangString " << text.name << " ${LANG_" << language.table << "} \""
                << ScriptText(language.language, text.text) << "\"\n";
    out.close();
    if (!out) {
        std::cerr << "vemra_makesetuptexts: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
