// What the page takes from the calculator's rules beyond the C library's
// functions: the result codes it tells apart, the out-of-range message in
// either unit (the C library gives it in the first unit only), IR of a %S, the
// texts that name a quantity on the page, the span of each quantity's
// conversion factors that a person can mean with the message that refuses
// another, how a box's text reads as a number, whole or as the number it
// starts with, and how the page's link reads.
#include "engine/rules/DecimalText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/PageLink.h"
#include "engine/rules/Quantities.h"
#include "vemra.h"

#include <emscripten/emscripten.h>

#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

using vemra::rules::Quantity;

const vemra::rules::QuantityRule* RuleOf(int quantity) {
    return vemra::rules::IsQuantity(quantity) ? &vemra::rules::RuleFor(static_cast<Quantity>(quantity)) : nullptr;
}

// The text as a JSON string; UTF-8 passes as it is.
void AppendJsonString(std::string& out, std::string_view text) {
    constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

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

// The result codes the page tells apart, as the C library names them, so that
// its script writes no code as a number.
EMSCRIPTEN_KEEPALIVE int vemra_page_code_ok() {
    return VEMRA_OK;
}
EMSCRIPTEN_KEEPALIVE int vemra_page_code_input_missing() {
    return VEMRA_INPUT_MISSING;
}
EMSCRIPTEN_KEEPALIVE int vemra_page_code_input_out_of_range() {
    return VEMRA_INPUT_OUT_OF_RANGE;
}

// A box's whole text (UTF-8) as a number of the page's form: digits with at
// most one `separator` (a character's code point), no sign, blanks around it
// allowed. Not a number when the text is no such number.
EMSCRIPTEN_KEEPALIVE double vemra_page_parse_decimal(const char* text, int separator) {
    constexpr double NoNumber = std::numeric_limits<double>::quiet_NaN();
    if (!text || separator <= 0) return NoNumber;
    const auto form = vemra::rules::PageNumber(static_cast<char32_t>(separator));
    return vemra::rules::ParseDecimal(text, form).value_or(NoNumber);
}

// The number a box's text (UTF-8) starts with, in the page's form: digits
// with at most one `separator` (a character's code point), no sign, no blank
// skipped; 0 when it starts with none. A unit toggle converts the box by it.
EMSCRIPTEN_KEEPALIVE double vemra_page_read_leading_decimal(const char* text, int separator) {
    if (!text || separator <= 0) return 0.0;
    return vemra::rules::ReadLeadingDecimal(text, vemra::rules::PageNumber(static_cast<char32_t>(separator)));
}

// "<name> must be between <lower> and <upper> <unit>" with the bounds in the
// given unit, written with `separator`; "" where there is no such message.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_range_message(int quantity, int unit, double factor,
                                                          const char* separator) {
    static std::string message;
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    const auto named = vemra::rules::UnitNumbered(unit);
    if (!rule || !named || !separator) return "";
    message = vemra::rules::RangeMessage(rule->quantity, *named, factor, separator).value_or("");
    return message.c_str();
}

// IR of a %S, as every channel computes it.
EMSCRIPTEN_KEEPALIVE double vemra_page_insulin_resistance(double percentS) {
    return vemra::rules::InsulinResistance(percentS);
}

// The label of the quantity's line in the copied results.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_copy_label(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule ? rule->copyLabel.data() : "";
}

// The hormone's entry in the hormone list; "" for glucose.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_list_entry(int quantity) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule ? rule->listEntry.data() : "";
}

// 1 when `factor` lies in the quantity's span of factors a person can mean,
// else 0 (also for a bad quantity); the page takes no other from its
// Preferences or from the browser's storage.
EMSCRIPTEN_KEEPALIVE int vemra_page_plausible_factor(int quantity, double factor) {
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    return rule && vemra::rules::IsPlausibleFactor(rule->quantity, factor) ? 1 : 0;
}

// The message that refuses a factor outside the quantity's span, naming the
// span and the usual factor, written with `separator`; "" for a bad quantity.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_factor_refusal(int quantity, const char* separator) {
    static std::string message;
    const vemra::rules::QuantityRule* rule = RuleOf(quantity);
    if (!rule || !separator) return "";
    message = vemra::rules::FactorRefusal(rule->quantity, separator);
    return message.c_str();
}

// The page's link (location.hash, UTF-8) as the rules read it, for a page
// whose hormone list shows `hormone` (a quantity's number), as one JSON
// object: {"tab": "calculate", "reverse" or "", "hormone": a quantity's
// number, "glucoseUnit" and "hormoneUnit": 0 or 1, "glucose",
// "hormoneValue", "percentB", "percentS": the values' texts, "problems": the
// messages of a link that cannot be used}.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_read_link(const char* link, int hormone) {
    static std::string json;
    json = LinkAsJson(vemra::rules::ReadPageLink(link ? link : "", static_cast<Quantity>(hormone)));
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

// The link of the Reverse tab's values, as the page writes it after the '#'.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_reverse_link(const char* percentB, const char* percentS) {
    static std::string link;
    if (!percentB || !percentS) return "";
    link = vemra::rules::ReverseLink(percentB, percentS);
    return link.c_str();
}

}  // extern "C"
