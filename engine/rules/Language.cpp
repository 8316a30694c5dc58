/*
 * Maps language tags, HTTP headers and environment variables to the program's languages, all
 * described by one constant table. AcceptLanguageTags and EnvironmentLanguages only produce
 * ordered lists of tags, unknown ones included. ChooseLanguage then walks such a list, asks
 * LanguageOfTag about each tag and takes the first that fits. The lookups by Language read the
 * same table through EntryOf.
 */
#include "engine/rules/Language.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/text/AsciiText.h"

namespace vemra::rules {
namespace {

// Apart from Chinese, LanguageOfTag compares `tag` with a lower-cased first subtag, so it must be
// lower case and hold no "-" or "_".
struct LanguageEntry {
    Language language;
    std::string_view tag;
    std::string_view bcp47;
    std::string_view name;
    bool rightToLeft;
};

// Order matters: English must be first, as the fallback of EntryOf, and Pseudo last, because
// AllLanguages takes the first LanguageCount rows.
constexpr LanguageEntry LanguageTable[] = {
    {Language::English, "en", "en", "English", false},
    {Language::German, "de", "de", "Deutsch", false},
    {Language::French, "fr", "fr", "Fran\u00e7ais", false},
    {Language::Spanish, "es", "es", "Espa\u00f1ol", false},
    {Language::ChineseSimplified, "zh_CN", "zh-CN", "\u7b80\u4f53\u4e2d\u6587", false},
    {Language::Arabic, "ar", "ar", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", true},
    {Language::Pseudo, "qps", "qps-ploc", "Pseudo", false},
};

// The one row more is Pseudo. This checks the number of rows, not their order.
static_assert(std::size(LanguageTable) == LanguageCount + 1);

constexpr std::array<Language, LanguageCount> AllLanguages = [] {
    std::array<Language, LanguageCount> all{};
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = LanguageTable[k].language;
    return all;
}();

const LanguageEntry& EntryOf(Language language) {
    for (const LanguageEntry& entry : LanguageTable)
        if (entry.language == language) return entry;
    return LanguageTable[0];
}

// Chinese subtags that mean the traditional script.
constexpr std::string_view TraditionalChinese[] = {"hant", "tw", "hk", "mo"};
// Locales that mean "no language": the program's own texts.
constexpr std::string_view NeutralLocales[] = {"c", "posix"};

// The tag's subtags in lower case, without a POSIX encoding (".UTF-8") or
// modifier ("@euro"), "_" read as "-".
std::vector<std::string> Subtags(std::string_view tag) {
    // Without "." or "@" the search gives npos and the whole tag is kept. "de_DE.UTF-8" becomes
    // "de" and "de".
    const std::string lower = text::LowerAscii(tag.substr(0, tag.find_first_of(".@")));
    // Starts with one empty subtag, so front() is valid even for an empty tag.
    std::vector<std::string> subtags(1);
    for (const char c : lower) {
        if (c == '-' || c == '_')
            subtags.emplace_back();
        else
            subtags.back() += c;
    }
    return subtags;
}

bool IsNeutralLocale(std::string_view tag) {
    const std::string lower = text::LowerAscii(tag.substr(0, tag.find_first_of(".@")));
    for (const std::string_view neutral : NeutralLocales)
        if (lower == neutral) return true;
    return false;
}

std::optional<Language> ChineseOf(const std::vector<std::string>& subtags) {
    // Starts behind "zh" itself. A bare "zh" therefore counts as simplified, while "zh-Hant" gives
    // nothing and lets ChooseLanguage try the next tag.
    for (std::size_t k = 1; k < subtags.size(); ++k)
        for (const std::string_view traditional : TraditionalChinese)
            if (subtags[k] == traditional) return std::nullopt;
    return Language::ChineseSimplified;
}

const char* Variable(const EnvironmentReader& getenv, const char* name) {
    const char* value = getenv(name);
    // A variable set to the empty string counts as not set, so the next one is asked.
    return value && *value ? value : nullptr;
}

}  // namespace

std::span<const Language> Languages() {
    return AllLanguages;
}

std::string_view LanguageTag(Language language) {
    return EntryOf(language).tag;
}

std::string_view LanguageName(Language language) {
    return EntryOf(language).name;
}

std::string_view LanguageBcp47(Language language) {
    return EntryOf(language).bcp47;
}

bool IsRightToLeft(Language language) {
    return EntryOf(language).rightToLeft;
}

std::optional<Language> LanguageOfTag(std::string_view tag) {
    if (IsNeutralLocale(tag)) return Language::English;
    const std::vector<std::string> subtags = Subtags(tag);
    // Must come before the loop: the table's "zh_CN" holds a separator and can never equal a
    // single subtag.
    if (subtags.front() == "zh") return ChineseOf(subtags);
    for (const LanguageEntry& entry : LanguageTable)
        if (subtags.front() == entry.tag) return entry.language;
    return std::nullopt;
}

Language ChooseLanguage(std::span<const std::string> preferred) {
    for (const std::string& tag : preferred)
        if (const std::optional<Language> language = LanguageOfTag(tag)) return *language;
    return Language::English;
}

std::vector<std::string> AcceptLanguageTags(std::string_view header) {
    struct Weighted {
        std::string tag;
        double weight;
    };
    std::vector<Weighted> weighted;
    // `from` ends at size + 1, so the item behind the last comma is read too; an empty one is
    // dropped below for its empty tag.
    for (std::size_t from = 0; from <= header.size();) {
        const std::size_t comma = std::min(header.find(',', from), header.size());
        const std::string_view item = header.substr(from, comma - from);
        from = comma + 1;
        const std::size_t semicolon = std::min(item.find(';'), item.size());
        const std::string_view tag = text::Trim(item.substr(0, semicolon));
        double weight = 1.0;
        // Without a semicolon, semicolon + 1 would lie past the end and substr would throw; the
        // min gives an empty parameter and the weight stays 1.
        const std::string_view parameter = text::Trim(item.substr(std::min(semicolon + 1, item.size())));
        if (parameter.starts_with("q=") || parameter.starts_with("Q=")) {
            // strtod needs a terminated string, which a view into the header is not.
            const std::string value(parameter.substr(2));
            char* end = nullptr;
            weight = std::strtod(value.c_str(), &end);
            if (end == value.c_str()) weight = 0.0;
        }
        // Written as a negation so that a NaN weight ("q=nan") is dropped too; it would break the
        // ordering that the sort relies on.
        if (tag.empty() || tag == "*" || !(weight > 0.0)) continue;
        weighted.push_back({std::string(tag), weight});
    }
    // Stable, to keep the header's order among equal weights: "de;q=0.5, fr, en;q=0.5" gives fr,
    // de, en.
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const Weighted& a, const Weighted& b) { return a.weight > b.weight; });
    std::vector<std::string> tags;
    for (Weighted& each : weighted) tags.push_back(std::move(each.tag));
    return tags;
}

std::vector<std::string> EnvironmentLanguages(const EnvironmentReader& getenv) {
    const char* locale = Variable(getenv, "LC_ALL");
    if (!locale) locale = Variable(getenv, "LC_MESSAGES");
    if (!locale) locale = Variable(getenv, "LANG");
    std::vector<std::string> tags;
    // Has to come before LANGUAGE is read, since a neutral locale overrides that list.
    if (locale && IsNeutralLocale(locale)) return {locale};
    if (const char* list = Variable(getenv, "LANGUAGE")) {
        const std::string_view rest(list);
        for (std::size_t from = 0; from <= rest.size();) {
            const std::size_t colon = std::min(rest.find(':', from), rest.size());
            if (colon > from) tags.emplace_back(rest.substr(from, colon - from));
            from = colon + 1;
        }
    }
    // The locale comes last, as the fallback: LANGUAGE "fr:en" with LANG "de_DE.UTF-8" gives fr,
    // en, de_DE.UTF-8.
    if (locale) tags.emplace_back(locale);
    return tags;
}

}  // namespace vemra::rules
