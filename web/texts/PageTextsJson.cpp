// Writes the page's own texts in every language as one JSON object, for the
// site's texts.json:
//   vemra_page_texts OUTPUT VERSION NOTICE
// {"en": {"tabCalculate": "Calculate", ...}, "de": {...}, ...}, keyed by each
// language's BCP 47 tag, the pseudo-language's ("qps-ploc") among them, with
// {version} and {notice} filled in.
#include "PageTexts.h"

#include "engine/rules/FormatText.h"
#include "engine/rules/Language.h"
#include "engine/rules/Translate.h"
#include "platform/text/JsonString.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vemra;

using text::JsonString;

std::string TextsOf(rules::Language language, std::string_view version, std::string_view notice) {
    std::string json = "{";
    for (const web::PageText& entry : web::PageTexts) {
        if (json.size() > 1) json += ",";
        json += "\n    " + JsonString(entry.key) + ": ";
        json += JsonString(
            rules::FormatText(rules::Translate(language, entry.text), {{"version", version}, {"notice", notice}}));
    }
    return json + "\n  }";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vemra_page_texts OUTPUT VERSION NOTICE\n";
        return 2;
    }
    std::vector<rules::Language> languages(rules::Languages().begin(), rules::Languages().end());
    languages.push_back(rules::Language::Pseudo);
    std::string json = "{";
    for (const rules::Language language : languages) {
        if (json.size() > 1) json += ",";
        json += "\n  " + JsonString(rules::LanguageBcp47(language)) + ": " + TextsOf(language, argv[2], argv[3]);
    }
    json += "\n}\n";
    std::ifstream existing(argv[1], std::ios::binary);
    std::ostringstream was;
    was << existing.rdbuf();
    if (existing && was.str() == json) return 0;
    existing.close();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out) {
        std::cerr << "vemra_page_texts: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
