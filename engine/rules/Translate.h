// The program's texts in a language, from the embedded catalogues. The
// English text is the key and the answer wherever a catalogue has no
// translation, so English is always exactly the text in the code.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/rules/Language.h"
#include "engine/rules/TextMarks.h"

namespace vemra::rules {

// The text in the language: the translation, in static storage, or `text`
// itself (the caller's storage) when there is none.
std::string_view Translate(Language language, std::string_view text);
std::string_view Translate(Language language, std::string_view context, std::string_view text);
std::string_view Translate(Language language, ContextText text);

// Which plural form of a language a count takes, by its rule: 0 for the
// singular of English, German, French, Spanish; Chinese has one form;
// Arabic six.
std::size_t PluralForm(Language language, unsigned long count);

// The text for a count: `singular` or `plural` in English, the count's form
// in another language.
std::string_view TranslatePlural(Language language, std::string_view singular, std::string_view plural,
                                 unsigned long count);

// Entries in the language's catalogue, its header among them; 0 for English.
std::size_t CatalogueSize(Language language);

}  // namespace vemra::rules
