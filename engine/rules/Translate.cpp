/*
 * Looks a text up in a language's catalogue and gives back the English passed in when nothing is
 * found. The Translate overloads and TranslatePlural build a key and a form index, and Found does
 * the lookup in the table that CatalogueOf fills on first use and that all callers share.
 * PluralForm picks the index, so its numbering must match the order of the forms in the
 * catalogues.
 */
#include "engine/rules/Translate.h"

#include <array>
#include <optional>
#include <string>

#include "engine/rules/MoCatalogue.h"
#include "po/EmbeddedCatalogues.h"

namespace vemra::rules {
namespace {

constexpr char ContextSeparator = '\x04';

// The catalogue of each language and of the pseudo-language, read once; none
// for English, and none for a language whose embedded bytes do not read.
const std::optional<MoCatalogue>& CatalogueOf(Language language) {
    // Initialising a function's static runs once even when threads arrive together; later calls
    // only read.
    static const auto catalogues = [] {
        std::array<std::optional<MoCatalogue>, LanguageCount + 1> read;
        for (std::size_t k = 0; k < catalogues::EmbeddedCount; ++k) {
            const catalogues::EmbeddedCatalogue& embedded = catalogues::Embedded[k];
            if (const std::optional<Language> each = LanguageOfTag(embedded.tag))
                read[static_cast<std::size_t>(*each)] = MoCatalogue::Read({embedded.bytes, embedded.size});
        }
        return read;
    }();
    return catalogues[static_cast<std::size_t>(language)];
}

std::string_view Found(Language language, std::string_view key, std::size_t form, std::string_view fallback) {
    if (key.empty()) return fallback;  // the empty key is the header
    const std::optional<MoCatalogue>& catalogue = CatalogueOf(language);
    if (!catalogue) return fallback;
    return catalogue->FindForm(key, form).value_or(fallback);
}

std::string ContextKey(std::string_view context, std::string_view text) {
    std::string key(context);
    key += ContextSeparator;
    key += text;
    return key;
}

}  // namespace

std::string_view Translate(Language language, std::string_view text) {
    return Found(language, text, 0, text);
}

std::string_view Translate(Language language, std::string_view context, std::string_view text) {
    // The joined key is a temporary that ends with this statement, so the fallback is the caller's
    // own text, without its context.
    return Found(language, ContextKey(context, text), 0, text);
}

std::string_view Translate(Language language, ContextText text) {
    return Translate(language, text.context, text.text);
}

std::size_t PluralForm(Language language, unsigned long n) {
    switch (language) {
        case Language::ChineseSimplified:
            return 0;
        case Language::French:
            return n > 1 ? 1 : 0;
        // The counts 0, 1 and 2 have forms of their own; beyond them the last two digits decide:
        // 103 takes form 3, 111 form 4, and 100 or 102 form 5.
        case Language::Arabic: {
            const unsigned long hundreds = n % 100;
            if (n <= 2) return n;
            if (hundreds >= 3 && hundreds <= 10) return 3;
            if (hundreds >= 11) return 4;
            return 5;
        }
        case Language::English:
        case Language::German:
        case Language::Spanish:
        case Language::Pseudo:
            break;
    }
    return n == 1 ? 0 : 1;
}

std::string_view TranslatePlural(Language language, std::string_view singular, std::string_view plural,
                                 unsigned long count) {
    // The fallback follows the English rule, not the language's: for 0 French takes form 0, yet
    // without a translation the reader gets the English plural.
    const std::string_view english = count == 1 ? singular : plural;
    if (language == Language::English) return english;
    return Found(language, singular, PluralForm(language, count), english);
}

std::size_t CatalogueSize(Language language) {
    const std::optional<MoCatalogue>& catalogue = CatalogueOf(language);
    return catalogue ? catalogue->Size() : 0;
}

}  // namespace vemra::rules
