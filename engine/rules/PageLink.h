// The link to a calculation that the web page writes into its address after
// the '#' and reads when it opens or the address changes:
// "glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l" fills the
// Calculate tab, "percentB=102.8&percentS=89.2" the Reverse tab. Keys and
// values are percent-escaped UTF-8; keys and units are read without regard
// to letter case, units by the spellings every channel reads (UnitNamed).
#pragma once

#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::rules {

// The tab a link fills; None for a link that gives no key of either.
enum class LinkTab { None, Calculate, Reverse };

struct PageLink {
    LinkTab tab = LinkTab::None;
    // The Calculate tab's: the hormone the link gives a value of, else the
    // one in use; the units it names, else the first; the values' texts as
    // the link writes them, empty where it gives none.
    Quantity hormone = Quantity::Insulin;
    Unit glucoseUnit = Unit::First;
    Unit hormoneUnit = Unit::First;
    std::string glucose;
    std::string hormoneValue;
    // The Reverse tab's values, as texts. Every value is well-formed UTF-8:
    // a byte that is no UTF-8 reads as U+FFFD, which no box holds.
    std::string percentB;
    std::string percentS;
    // Why the link cannot be used, one message each; none when it can. With
    // a problem nothing of the link is to be used: `tab` only says where to
    // show the messages (None when the link does not say).
    std::vector<std::string> problems;
};

// The language a page address's query chooses, with or without its leading
// '?': the first "lang" parameter (its key in any letter case, its value
// percent-escaped) naming one of the calculator's languages by a BCP 47 or
// POSIX tag ("lang=de", "lang=zh-CN", "lang=ar"). Nothing where the query
// gives none, or one the calculator does not speak ("lang=ja"), so that the
// page's own choice applies. The query's other parameters are not the
// link's and are left alone.
std::optional<Language> QueryLanguage(std::string_view query);

// Reads a link, with or without its leading '#'. `hormoneInUse` is the
// hormone the page shows, whose units a link that names no hormone is read
// in; any other quantity reads as insulin.
PageLink ReadPageLink(std::string_view link, Quantity hormoneInUse);

// The words of a link's messages: each English pattern and quantity name
// of the rules as `translate` gives it, and the link's keys, values and
// units as `isolate` gives them (for a right-to-left text). Either empty
// keeps the English and the text as it is. ReadPageLink(language, ...)
// (TranslatedRules.h) reads a link in a language by it.
struct LinkWording {
    std::function<std::string_view(std::string_view english)> translate;
    std::function<std::string(std::string_view text)> isolate;
};
PageLink ReadPageLink(std::string_view link, Quantity hormoneInUse, const LinkWording& wording);

// The links the page writes, without the '#': the values' texts as given,
// each unit as the table writes it, keys and values escaped as the page's
// address keeps them (every byte but letters, digits and -_.!~*'()/ as %XX).
// "glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l"; a
// quantity that is no hormone writes as insulin.
std::string CalculateLink(Quantity hormone, Unit glucoseUnit, std::string_view glucose, Unit hormoneUnit,
                          std::string_view hormoneValue);
// "percentB=102.8&percentS=89.2".
std::string ReverseLink(std::string_view percentB, std::string_view percentS);

}  // namespace vemra::rules
