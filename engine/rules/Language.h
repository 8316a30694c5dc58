// The languages the program speaks, and which of them a user's preferences
// choose. English is the source language and the default; the others have a
// catalogue each (po/). A language is always an explicit value: nothing here
// reads or sets the process locale.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::rules {

// Pseudo is no language a user reads: the template's texts with accented
// look-alike letters, 40 % longer (tag "qps", BCP 47 "qps-ploc"), so that a
// face drawn in it shows any text that does not come from the catalogue and
// any control too small for a long translation. No menu offers it.
enum class Language { English, German, French, Spanish, ChineseSimplified, Arabic, Pseudo };
// The languages users read, without the pseudo-language.
inline constexpr std::size_t LanguageCount = 6;

// Every language users read, English first.
std::span<const Language> Languages();

// The catalogue's tag: "en", "de", "fr", "es", "zh_CN", "ar".
std::string_view LanguageTag(Language language);

// The language's own name for itself ("Deutsch"), for a language menu.
std::string_view LanguageName(Language language);

// The BCP 47 tag for documents and pages: "en", "de", ..., "zh-CN", "ar".
std::string_view LanguageBcp47(Language language);

bool IsRightToLeft(Language language);

// The language one tag names, BCP 47 or POSIX ("de-AT", "de_DE.UTF-8",
// "zh-Hans-CN", "zh_CN", "C", "POSIX" for English); nothing when no language
// of ours fits ("ja", "zh-TW", "zh-Hant").
std::optional<Language> LanguageOfTag(std::string_view tag);

// The first of the preferred tags, most preferred first, that names one of
// our languages; English when none does.
Language ChooseLanguage(std::span<const std::string> preferred);

// The tags of an HTTP Accept-Language header, most preferred first: by
// weight ("q=0.8"; 1 without one), in the header's order among equal
// weights, without those of weight 0 and without "*".
std::vector<std::string> AcceptLanguageTags(std::string_view header);

// What a program reads of its environment.
using EnvironmentReader = std::function<const char*(const char*)>;

// The preferred tags by the POSIX environment, as gettext reads it: the
// messages locale is the first set of LC_ALL, LC_MESSAGES and LANG; LANGUAGE,
// a colon-separated list, comes before it unless that locale is "C" or
// "POSIX", which choose English alone.
std::vector<std::string> EnvironmentLanguages(const EnvironmentReader& getenv);

// A language and the lookup of its texts, for the rules that compose texts
// without the catalogues: they ask it for each pattern and name they use.
// Without a lookup it answers the English text as it is; TranslatedRules.h's
// TextsIn(language) gives one that reads the catalogues.
struct TextLanguage {
    Language language = Language::English;
    std::string_view (*lookup)(Language, std::string_view) = nullptr;
    std::string_view operator()(std::string_view text) const { return lookup ? lookup(language, text) : text; }
};

}  // namespace vemra::rules
