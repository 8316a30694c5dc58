/*
 * Turns the text after the page address's '#' into a PageLink, writes such texts, and picks the
 * language from the address's query. Reading and writing share one table of keys, LinkKeys, so
 * both use the same names. ReadPageLink cuts the link at each '&', decodes key and value, and
 * hands known keys to a Reading, which stores the values and collects the problems.
 * Reading::Finish has to run after the last pair, because the tab and the hormone that the units
 * belong to are settled only then. The writers join escaped pairs through LinkOf.
 */
#include "engine/rules/PageLink.h"

#include "engine/rules/CellRules.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/TextMarks.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace vemra::rules {
namespace {

using text::EqualsIgnoreCase;

// What a key of the link gives.
enum class KeyRole { Glucose, GlucoseUnit, HormoneValue, HormoneUnit, PercentB, PercentS };

// One row of the key table. The tab tells which side of the page the key belongs to, so that a
// link mixing both can be refused.
struct LinkKey {
    std::string_view name;
    KeyRole role;
    LinkTab tab;
    Quantity hormone = Quantity::Insulin;  // for HormoneValue
};

// The keys in the order the page writes them; each hormone's key is the name
// the command line's --hormone takes.
std::vector<LinkKey> MakeLinkKeys() {
    std::vector<LinkKey> keys = {{"glucose", KeyRole::Glucose, LinkTab::Calculate},
                                 {"glucose-unit", KeyRole::GlucoseUnit, LinkTab::Calculate}};
    // A quantity without an option name gets no key, so a link cannot give its value this way.
    for (const QuantityRule& rule : QuantityRules)
        if (!rule.optionName.empty())
            keys.push_back({rule.optionName, KeyRole::HormoneValue, LinkTab::Calculate, rule.quantity});
    keys.push_back({"hormone-unit", KeyRole::HormoneUnit, LinkTab::Calculate});
    keys.push_back({"percentB", KeyRole::PercentB, LinkTab::Reverse});
    keys.push_back({"percentS", KeyRole::PercentS, LinkTab::Reverse});
    return keys;
}

// Built at the first call and not changed afterwards, so pointers to its elements stay good.
// Reading depends on that: it tells keys apart by their addresses.
const std::vector<LinkKey>& LinkKeys() {
    static const std::vector<LinkKey> keys = MakeLinkKeys();
    return keys;
}

const LinkKey* KeyNamed(std::string_view name) {
    const auto& keys = LinkKeys();
    const auto found =
        std::find_if(keys.begin(), keys.end(), [&](const LinkKey& key) { return EqualsIgnoreCase(key.name, name); });
    return found == keys.end() ? nullptr : &*found;
}

// The key of a role; for HormoneValue, the hormone's.
std::string_view KeyOf(KeyRole role, Quantity hormone = Quantity::Insulin) {
    for (const LinkKey& key : LinkKeys())
        if (key.role == role && (role != KeyRole::HormoneValue || key.hormone == hormone)) return key.name;
    return {};
}

// Lists the keys in table order, for the message about an unknown key.
std::string KeyList() {
    std::string list;
    for (const LinkKey& key : LinkKeys()) list += (list.empty() ? "" : ", ") + std::string(key.name);
    return list;
}

// Gives -1 for a character that is no hexadecimal digit, which PercentDecoded tests for.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text with each "%XX" as its byte; nothing when a '%' is not followed
// by two hexadecimal digits.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            decoded += text[at];
            continue;
        }
        // In "a%2" the '%' is at 1 and 1 + 2 is not below the size 3, so the escape counts as
        // broken. "%2F" gives 2 * 16 + 15 = 47, the '/'. A '+' is not special and stays a plus.
        const int high = at + 2 < text.size() ? HexDigit(text[at + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[at + 2]) : -1;
        if (low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return decoded;
}

// Characters the page's address keeps as they are: those that its script's
// component escape keeps, and the '/' of the units.
bool KeptInLink(char c) {
    // The characters '%', '&', '=' and '#' are absent here, so a value that holds one is escaped
    // and cannot be taken for a separator when the link is read back.
    constexpr std::string_view Marks = "-_.!~*'()/";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           Marks.find(c) != std::string_view::npos;
}

void AppendEscaped(std::string& out, std::string_view text) {
    constexpr char Hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (KeptInLink(c)) {
            out += c;
            continue;
        }
        // Made unsigned first: where char is signed, a byte from 0x80 up would be negative and
        // index outside Hex. The byte 0xD9 is written as "%D9".
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += Hex[byte >> 4];
        out += Hex[byte & 0xF];
    }
}

// "key=value&key=value", keys and values escaped.
std::string LinkOf(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    std::string link;
    for (const auto& [key, value] : pairs) {
        if (!link.empty()) link += '&';
        AppendEscaped(link, key);
        link += '=';
        AppendEscaped(link, value);
    }
    return link;
}

// The length of the well-formed UTF-8 character at the text's start, 0 when
// none starts there.
std::size_t Utf8Length(std::string_view text) {
    // Reads the first byte unchecked, so the text must not be empty; both callers loop only while
    // some text is left.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // The leads 0xC0 and 0xC1 could only start overlong forms and those from 0xF5 up would pass
    // U+10FFFF, so none of them has a length.
    const std::size_t length = (lead >= 0xC2 && lead <= 0xDF)   ? 2
                               : (lead >= 0xE0 && lead <= 0xEF) ? 3
                               : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                                : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // No overlong form, no surrogate, nothing beyond U+10FFFF.
    const unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// The link's text in quotes for a message, control characters and bytes
// that are no UTF-8 written as \xNN, so that a link cannot lay out or fake
// the message around it.
std::string Quoted(std::string_view text) {
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        const std::size_t length = Utf8Length(text);
        // Takes a single byte and tries again at the next, so one bad byte does not swallow the
        // good characters after it. A line feed comes out as \x0A.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            quoted += "\\x";
            quoted += Hex[c >> 4];
            quoted += Hex[c & 0xF];
            text.remove_prefix(1);
        } else {
            quoted += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return quoted + '"';
}

// The text with each byte that is no UTF-8 as U+FFFD, the replacement
// character.
std::string WellFormed(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t length = Utf8Length(text);
        out += length == 0 ? std::string_view("\uFFFD") : text.substr(0, length);
        // Moves on by at least one byte, without which a bad byte would loop for ever. A
        // three-byte character cut after two bytes gives two replacement characters, one for each
        // byte.
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return out;
}

// The messages of a link that cannot be used.
// xgettext:python-brace-format
constexpr std::string_view GivenTwicePattern = N_("The link gives {key} twice");
// xgettext:python-brace-format
constexpr std::string_view TwoHormonesPattern = N_("The link gives two hormones, {first} and {second}");
// The quantity is filled in with its translated name, the first and second with the two units its
// rule allows.
constexpr std::string_view NoUnitPattern =
    // xgettext:python-brace-format
    N_("The link's {key} {value} is not a unit of {quantity} ({first} or {second})");
// xgettext:python-brace-format
constexpr std::string_view BothTabsPattern = N_("The link gives values of both tabs, {first} and {second}");
constexpr std::string_view BrokenEscapePattern =
    // xgettext:python-brace-format
    N_("The link's {pair} has a '%' without two hexadecimal digits after it");
// xgettext:python-brace-format
constexpr std::string_view UnknownKeyPattern = N_("The link's key {key} is not one of {keys}");

// The texts that the keys of the link give, as read so far.
struct Reading {
    // Keeps a reference to the wording, which must outlive the Reading; in ReadPageLink both last
    // for the call.
    explicit Reading(const LinkWording& wording) : wording(wording) {}

    const LinkWording& wording;
    PageLink link;
    std::vector<const LinkKey*> given;
    // Empty means that the link has no such key, which leaves the first unit in place. A key with
    // an empty value holds an empty string instead and is looked up like any other spelling.
    std::optional<std::string> glucoseUnit;
    std::optional<std::string> hormoneUnit;
    const LinkKey* hormoneKey = nullptr;
    const LinkKey* calculateKey = nullptr;  // the first key of each tab
    const LinkKey* reverseKey = nullptr;

    std::string_view Words(std::string_view english) const {
        return wording.translate ? wording.translate(english) : english;
    }
    std::string Isolated(std::string_view text) const {
        return wording.isolate ? wording.isolate(text) : std::string(text);
    }
    // The message of a pattern, every argument but the quantity's name isolated.
    void Problem(std::string_view pattern, std::initializer_list<TextArgument> arguments) {
        // The reserve keeps each string at its address while the arguments are gathered, so
        // whatever refers to them stays good until FormatText has run.
        std::vector<std::string> isolated;
        isolated.reserve(arguments.size());
        std::vector<TextArgument> shown;
        for (const TextArgument& argument : arguments) {
            // The quantity's name arrives already translated and belongs to the sentence around
            // it, so it is left as it is.
            isolated.push_back(argument.name == "quantity" ? std::string(argument.value) : Isolated(argument.value));
            shown.push_back({argument.name, isolated.back()});
        }
        link.problems.push_back(FormatText(Words(pattern), shown));
    }
    void NoteTab(const LinkKey& key);
    void Take(const LinkKey& key, std::string value);  // units kept as written, for their message
    void TakeUnit(std::string_view keyName, Quantity quantity, const std::optional<std::string>& text, Unit& unit);
    void Finish();
};

void Reading::NoteTab(const LinkKey& key) {
    // A reference to the pointer itself, so the assignment below sets the member. A later key of
    // the same tab leaves the first in place, and that is the one the message about both tabs
    // names.
    const LinkKey*& firstOfTab = key.tab == LinkTab::Calculate ? calculateKey : reverseKey;
    if (!firstOfTab) firstOfTab = &key;
}

void Reading::Take(const LinkKey& key, std::string value) {
    // The first value stands and the second is reported. KeyNamed ignores letter case and gives
    // the same row, so "glucose=5&Glucose=6" counts as given twice.
    if (std::find(given.begin(), given.end(), &key) != given.end()) {
        Problem(GivenTwicePattern, {{"key", key.name}});
        return;
    }
    given.push_back(&key);
    NoteTab(key);
    switch (key.role) {
        case KeyRole::Glucose:
            link.glucose = WellFormed(value);
            break;
        case KeyRole::GlucoseUnit:
            glucoseUnit = std::move(value);
            break;
        case KeyRole::HormoneValue:
            // Two different hormones are different rows, so the test for a repeated key above does
            // not catch them. The first hormone and its value are kept.
            if (hormoneKey) {
                Problem(TwoHormonesPattern, {{"first", hormoneKey->name}, {"second", key.name}});
                break;
            }
            hormoneKey = &key;
            link.hormone = key.hormone;
            link.hormoneValue = WellFormed(value);
            break;
        case KeyRole::HormoneUnit:
            hormoneUnit = std::move(value);
            break;
        case KeyRole::PercentB:
            link.percentB = WellFormed(value);
            break;
        case KeyRole::PercentS:
            link.percentS = WellFormed(value);
            break;
    }
}

// A unit the link names, or the first unit where it names none.
void Reading::TakeUnit(std::string_view keyName, Quantity quantity, const std::optional<std::string>& text,
                       Unit& unit) {
    if (!text) return;
    const QuantityRule& rule = RuleFor(quantity);
    if (const std::optional<Unit> named = UnitNamed(rule, *text)) {
        unit = *named;
        return;
    }
    Problem(NoUnitPattern, {{"key", keyName},
                            {"value", Quoted(*text)},
                            {"quantity", Words(rule.rangeName)},
                            {"first", rule.firstUnit},
                            {"second", rule.secondUnit}});
}

// Settles what depends on the whole link. When both tabs are named, the tab stays None and the
// units are not looked at, since there is no single tab to fill.
void Reading::Finish() {
    if (calculateKey && reverseKey) {
        Problem(BothTabsPattern, {{"first", calculateKey->name}, {"second", reverseKey->name}});
        return;
    }
    link.tab = calculateKey ? LinkTab::Calculate : reverseKey ? LinkTab::Reverse : LinkTab::None;
    // The Reverse tab's keys include no units, so there is nothing more to check for it.
    if (link.tab != LinkTab::Calculate) return;
    // Units wait until here because their key may come before the hormone's: in
    // "hormone-unit=pmol/l&insulin=60" the unit is read by insulin's rule, whatever hormone was in
    // use.
    TakeUnit(KeyOf(KeyRole::GlucoseUnit), Quantity::Glucose, glucoseUnit, link.glucoseUnit);
    TakeUnit(KeyOf(KeyRole::HormoneUnit), link.hormone, hormoneUnit, link.hormoneUnit);
}

// Where this is false, both the reader and the writer fall back to insulin.
bool IsHormone(Quantity quantity) {
    return IsQuantity(static_cast<int>(quantity)) && quantity != Quantity::Glucose;
}

constexpr std::string_view LanguageKey = "lang";

}  // namespace

std::optional<Language> QueryLanguage(std::string_view query) {
    if (query.starts_with('?')) query.remove_prefix(1);
    while (!query.empty()) {
        // A find without a hit gives npos, which the minimum turns into the end of the text. For
        // "lang=de&x" the pair ends at 7 and 8 characters go; for the remaining "x" the second
        // minimum stops the removal at its size.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        const std::optional<std::string> key = PercentDecoded(pair.substr(0, equals));
        // A key with a broken escape is passed over like a foreign one, as the query may hold
        // parameters of others.
        if (!key || !EqualsIgnoreCase(*key, LanguageKey)) continue;
        const std::optional<std::string> value = PercentDecoded(pair.substr(equals + 1));
        // The first "lang" with an '=' decides, even when its value is no use: "lang=ja&lang=de"
        // gives nothing, not German.
        return value && !value->empty() ? LanguageOfTag(*value) : std::nullopt;
    }
    return std::nullopt;
}

std::string CalculateLink(Quantity hormone, Unit glucoseUnit, std::string_view glucose, Unit hormoneUnit,
                          std::string_view hormoneValue) {
    // Chosen once and used for both the key and the unit's rule, so that the link never names one
    // hormone with the units of another.
    const Quantity shown = IsHormone(hormone) ? hormone : Quantity::Insulin;
    return LinkOf({
        {KeyOf(KeyRole::Glucose), glucose},
        {KeyOf(KeyRole::GlucoseUnit), UnitText(RuleFor(Quantity::Glucose), glucoseUnit)},
        {KeyOf(KeyRole::HormoneValue, shown), hormoneValue},
        {KeyOf(KeyRole::HormoneUnit), UnitText(RuleFor(shown), hormoneUnit)},
    });
}

std::string ReverseLink(std::string_view percentB, std::string_view percentS) {
    return LinkOf({{KeyOf(KeyRole::PercentB), percentB}, {KeyOf(KeyRole::PercentS), percentS}});
}

PageLink ReadPageLink(std::string_view link, Quantity hormoneInUse) {
    return ReadPageLink(link, hormoneInUse, LinkWording{});
}

PageLink ReadPageLink(std::string_view link, Quantity hormoneInUse, const LinkWording& wording) {
    Reading reading(wording);
    // The default for a link that names no hormone; Take replaces it when one is given, and Finish
    // reads the hormone's unit by whichever is left.
    reading.link.hormone = IsHormone(hormoneInUse) ? hormoneInUse : Quantity::Insulin;
    if (link.starts_with('#')) link.remove_prefix(1);
    while (!link.empty()) {
        const std::size_t end = std::min(link.find('&'), link.size());
        const std::string_view pair = link.substr(0, end);
        link.remove_prefix(std::min(end + 1, link.size()));
        // A doubled or leading '&' leaves an empty pair, which is skipped without a message.
        if (pair.empty()) continue;
        // A pair without '=' is a key with an empty value: for "glucose" the position becomes 7,
        // the size, and the minimum below keeps the value's start from passing the end, where
        // substr would throw.
        const std::size_t equals = std::min(pair.find('='), pair.size());
        const std::optional<std::string> key = PercentDecoded(pair.substr(0, equals));
        const std::optional<std::string> value = PercentDecoded(pair.substr(std::min(equals + 1, pair.size())));
        // Looked up before the escapes are judged, so that "glucose=5%" is reported as broken and
        // still points to the Calculate tab.
        const LinkKey* known = key ? KeyNamed(*key) : nullptr;
        if (!key || !value) {
            reading.Problem(BrokenEscapePattern, {{"pair", Quoted(pair)}});
            if (known) reading.NoteTab(*known);  // the messages show in its tab
            continue;
        }
        if (!known) {
            reading.Problem(UnknownKeyPattern, {{"key", Quoted(*key)}, {"keys", KeyList()}});
            continue;
        }
        reading.Take(*known, *value);
    }
    // Runs even after problems, so that the tab for the messages is set and a wrong unit is
    // reported along with the rest.
    reading.Finish();
    // A member of a local is not moved from by itself on return; without the move its strings and
    // messages would be copied.
    return std::move(reading.link);
}

}  // namespace vemra::rules
