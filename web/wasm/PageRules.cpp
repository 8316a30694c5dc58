// What the page takes from the calculator's rules beyond the C library's
// functions and the calculator's core: how the page's link reads and is
// written.
#include "engine/rules/PageLink.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/TranslatedRules.h"
#include "platform/text/JsonString.h"

#include <emscripten/emscripten.h>

#include <string>
#include <string_view>
#include <utility>

namespace {

using vemra::rules::Quantity;

using vemra::text::AppendJsonString;

std::string_view TabName(vemra::rules::LinkTab tab) {
    switch (tab) {
        case vemra::rules::LinkTab::Calculate:
            return "calculate";
        case vemra::rules::LinkTab::Reverse:
            return "reverse";
        default:
            return "";
    }
}

vemra::rules::Language LanguageNumbered(int number) {
    const auto pseudo = static_cast<int>(vemra::rules::Language::Pseudo);
    return number >= 0 && number <= pseudo ? static_cast<vemra::rules::Language>(number)
                                           : vemra::rules::Language::English;
}

std::string LinkAsJson(const vemra::rules::PageLink& link) {
    std::string json = "{\"tab\":";
    AppendJsonString(json, TabName(link.tab));
    json += ",\"hormone\":" + std::to_string(static_cast<int>(link.hormone));
    json += ",\"glucoseUnit\":" + std::to_string(vemra::rules::UnitNumber(link.glucoseUnit));
    json += ",\"hormoneUnit\":" + std::to_string(vemra::rules::UnitNumber(link.hormoneUnit));
    const std::pair<std::string_view, const std::string*> values[] = {
        {"glucose", &link.glucose},
        {"hormoneValue", &link.hormoneValue},
        {"percentB", &link.percentB},
        {"percentS", &link.percentS},
    };
    for (const auto& [name, value] : values) {
        json += ',';
        AppendJsonString(json, name);
        json += ':';
        AppendJsonString(json, *value);
    }
    json += ",\"problems\":[";
    for (const std::string& problem : link.problems) {
        if (&problem != &link.problems.front()) json += ',';
        AppendJsonString(json, problem);
    }
    return json + "]}";
}

}  // namespace

extern "C" {

// The page's link (location.hash, UTF-8) as the rules read it, for a page
// whose hormone list shows `hormone` (a quantity's number), as one JSON
// object: {"tab": "calculate", "reverse" or "", "hormone": a quantity's
// number, "glucoseUnit" and "hormoneUnit": 0 or 1, "glucose",
// "hormoneValue", "percentB", "percentS": the values' texts, "problems": the
// messages of a link that cannot be used, in `language` (a Language's
// number; English for another)}.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_read_link(const char* link, int hormone, int language) {
    static std::string json;
    json = LinkAsJson(
        vemra::rules::ReadPageLink(LanguageNumbered(language), link ? link : "", static_cast<Quantity>(hormone)));
    return json.c_str();
}

// The link of the Calculate tab's values, as the page writes it after the
// '#' (`glucose` and `hormoneValue` UTF-8, with the point); "" for a unit
// that is neither 0 nor 1.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_calculate_link(int hormone, int glucoseUnit, const char* glucose,
                                                           int hormoneUnit, const char* hormoneValue) {
    static std::string link;
    const auto glucoseNamed = vemra::rules::UnitNumbered(glucoseUnit);
    const auto hormoneNamed = vemra::rules::UnitNumbered(hormoneUnit);
    if (!glucoseNamed || !hormoneNamed || !glucose || !hormoneValue) return "";
    link = vemra::rules::CalculateLink(static_cast<Quantity>(hormone), *glucoseNamed, glucose, *hormoneNamed,
                                       hormoneValue);
    return link.c_str();
}

// The language the page's query (location.search) chooses with "lang=", as
// a Language's number; -1 where it chooses none.
EMSCRIPTEN_KEEPALIVE int vemra_page_query_language(const char* query) {
    const auto language = vemra::rules::QueryLanguage(query ? query : "");
    return language ? static_cast<int>(*language) : -1;
}

// The link of the Reverse tab's values, as the page writes it after the '#'.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_reverse_link(const char* percentB, const char* percentS) {
    static std::string link;
    if (!percentB || !percentS) return "";
    link = vemra::rules::ReverseLink(percentB, percentS);
    return link.c_str();
}

}  // extern "C"
