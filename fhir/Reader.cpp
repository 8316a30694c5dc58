/*
 * Turns the body of a FHIR Parameters request into plain inputs for a forward or a reverse
 * calculation, or into a Refusal with status, issue code, text and path. ReadParameters has to
 * come first: it establishes that `parameter`, if present, is a list of objects, which ReadForward
 * and ReadReverse then rely on. Both group the entries by name, refuse unknown and repeated names,
 * and read the values. Entries and Observations are held as pointers into the parsed document,
 * which must stay alive and unchanged meanwhile. Refusals are not collected: a request gets one.
 */
#include "Reader.h"

#include <algorithm>
#include <array>
#include <map>

#include "engine/rules/CellRules.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/TranslatedRules.h"
#include "engine/rules/UcumUnits.h"

namespace vemra::fhir {
namespace {

using rules::Quantity;
using rules::TextLanguage;

using rules::N_;

// A refusal's text from its pattern, in the language.
std::string Said(const TextLanguage& texts, std::string_view pattern,
                 std::initializer_list<rules::TextArgument> arguments = {}) {
    return rules::FormatText(texts(pattern), arguments);
}

// The quantity's name as a status names it, in the language.
std::string_view StatusName(Quantity quantity, const TextLanguage& texts) {
    return texts(rules::RuleFor(quantity).batchName);
}

constexpr std::string_view LoincSystem = "http://loinc.org";
// Needed beside IsFhirDateTime, which accepts a fraction of a second with any number of digits.
constexpr std::size_t MaxDateTimeLength = 64;

// The parameters of a forward calculation: each measured quantity and the
// factor parameter that overrides its second unit's factor.
struct MeasuredParameter {
    std::string_view name;
    Quantity quantity;
    std::string_view factorName;                 // empty: the factor is fixed
    std::array<std::string_view, 5> loincCodes;  // the codes that name the quantity; empty entries unused
};

// A row's codes must start at the front, because CheckLoincCodes looks at the first one alone to
// see whether the quantity has any. The row order also decides which hormone TheHormone names
// first when two are given.
constexpr MeasuredParameter MeasuredParameters[] = {
    {"glucose", Quantity::Glucose, "", {"2345-7", "1558-6", "14749-6", "14771-0", "77145-1"}},
    {"insulin", Quantity::Insulin, "insulin-factor", {"20448-7", "27873-9"}},
    {"specific-insulin", Quantity::SpecificInsulin, "specific-insulin-factor", {}},
    {"c-peptide", Quantity::CPeptide, "c-peptide-factor", {"1986-9"}},
};

// The quantity must have a row in the table, as the search result is dereferenced at once. The
// reference is to static data, so its address can be kept.
const MeasuredParameter& ParameterOf(Quantity quantity) {
    return *std::find_if(std::begin(MeasuredParameters), std::end(MeasuredParameters),
                         [&](const MeasuredParameter& p) { return p.quantity == quantity; });
}

std::string PathOf(std::string_view name) {
    return "Parameters.parameter.where(name = '" + std::string(name) + "')";
}

// For a document whose structure could be read but whose content cannot be used. An empty name
// leaves the path empty instead of building a where() on an empty name.
Refusal Unusable(std::string_view issueCode, std::string diagnostics, std::string_view name) {
    return {StatusUnprocessable, issueCode, std::move(diagnostics), name.empty() ? "" : PathOf(name)};
}

// The Parameters' entries by name, in order; a refusal for an entry that is
// no object with a name.
using ByName = std::map<std::string, std::vector<const Json*>, std::less<>>;

std::variant<ByName, Refusal> EntriesByName(const Json& parameters, const TextLanguage& texts) {
    ByName byName;
    const auto entries = parameters.find("parameter");
    // No entries at all is not refused here; the empty map lets the caller say which required
    // value is missing.
    if (entries == parameters.end()) return byName;
    // Counted by index because an entry without a name can only be pointed out by its position:
    // the third one is Parameters.parameter[2].
    for (std::size_t k = 0; k < entries->size(); ++k) {
        const Json& entry = (*entries)[k];
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string())
            return Refusal{StatusBadRequest, "structure", Said(texts, N_("parameter without a name")),
                           "Parameters.parameter[" + std::to_string(k) + "]"};
        // Repeated names are collected and not overwritten, so that OneEntry can see and refuse
        // them.
        byName[name->get<std::string>()].push_back(&entry);
    }
    return byName;
}

std::optional<Refusal> UnknownName(const ByName& byName, std::initializer_list<std::string_view> known,
                                   const TextLanguage& texts) {
    // The map is sorted, so of several unknown names the first in byte order is reported, not the
    // first in the request.
    for (const auto& [name, entries] : byName)
        if (std::find(known.begin(), known.end(), name) == known.end())
            // xgettext:python-brace-format
            return Unusable("not-supported", Said(texts, N_("unknown parameter '{name}'"), {{"name", name}}), name);
    return std::nullopt;
}

// The one entry of a name: nothing when absent, a refusal when doubled.
std::variant<const Json*, Refusal> OneEntry(const ByName& byName, std::string_view name, const TextLanguage& texts) {
    const auto found = byName.find(name);
    if (found == byName.end()) return static_cast<const Json*>(nullptr);
    if (found->second.size() > 1)
        // xgettext:python-brace-format
        return Unusable("structure", Said(texts, N_("{name} given more than once"), {{"name", name}}), name);
    // The list is never empty, since EntriesByName creates a name together with its first entry.
    return found->second.front();
}

// Null when the key is absent and also when `object` is no object, so callers can step down a
// nested path without checking types. A member whose value is JSON null still counts as present.
const Json* Member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Empty for an absent member, for one that is no string and for an empty string alike. The view
// points into the document and is valid only as long as that string.
std::string_view StringMember(const Json& object, std::string_view key) {
    const Json* member = Member(object, key);
    return member && member->is_string() ? std::string_view(member->get_ref<const std::string&>()) : "";
}

// A FHIR id and dateTime, as the answer may repeat them.
bool IsFhirId(std::string_view id) {
    // Plain ranges, unlike std::isalnum, accept ASCII only, whatever the locale or the sign of
    // char.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// The number of `count` digits at `at`, nothing when they are not all digits.
std::optional<int> NumberAt(std::string_view text, std::size_t at, std::size_t count) {
    // Keeps the loop inside the text; a text that ends too early counts as no number. Callers ask
    // for at most four digits, so `value` cannot overflow.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

// Both bounds are included, and an absent number lies in no span, so callers need no separate test
// for non-digits.
bool InSpan(std::optional<int> value, int lowest, int highest) {
    return value && *value >= lowest && *value <= highest;
}

// YYYY, YYYY-MM, YYYY-MM-DD, or YYYY-MM-DDThh:mm:ss[.s...] with Z or +hh:mm / -hh:mm.
bool IsFhirDateTime(std::string_view text) {
    // Each constant is the length of a complete shorter form and also the index of the separator
    // that follows it. In 2024-05-17T08:30:00+02:00 the dashes are at 4 and 7, the T at 10, the
    // colons at 13 and 16, and the zone starts at 19.
    constexpr std::size_t Year = 4, Month = 7, Day = 10, Seconds = 19;
    if (!InSpan(NumberAt(text, 0, 4), 1, 9999)) return false;
    if (text.size() == Year) return true;
    // The year was read and the length is not 4, so index 4 exists here. NumberAt then fails on
    // fewer than 7 characters, which makes the next separator readable too.
    if (text[Year] != '-' || !InSpan(NumberAt(text, Year + 1, 2), 1, 12)) return false;
    if (text.size() == Month) return true;
    if (text.size() < Day || text[Month] != '-' || !InSpan(NumberAt(text, Month + 1, 2), 1, 31)) return false;
    if (text.size() == Day) return true;
    // The length test comes first because the fixed indices up to 18 are read after it. Seconds go
    // up to 60 to admit a leap second.
    if (text.size() < Seconds || text[Day] != 'T' || !InSpan(NumberAt(text, 11, 2), 0, 23) || text[13] != ':' ||
        !InSpan(NumberAt(text, 14, 2), 0, 59) || text[16] != ':' || !InSpan(NumberAt(text, 17, 2), 0, 60))
        return false;
    std::size_t at = Seconds;
    if (at < text.size() && text[at] == '.') {
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // A point needs at least one digit after it: 08:30:00.Z is refused.
        if (at == first) return false;
    }
    // A time of day without a zone is refused; only the date forms above may go without one.
    if (at == text.size()) return false;
    if (text[at] == 'Z') return at + 1 == text.size();
    // The exact length is tested before the colon at `at` + 3 is read, and it also rules out
    // trailing characters. With the sign at 19, the text must be 25 long.
    return (text[at] == '+' || text[at] == '-') && text.size() == at + 6 && InSpan(NumberAt(text, at + 1, 2), 0, 14) &&
           text[at + 3] == ':' && InSpan(NumberAt(text, at + 4, 2), 0, 59);
}

// What a measured parameter's entry holds.
struct Measurement {
    double value = 0;  // in `unit`
    rules::UcumUnit unit{};
    // Null when the quantity stood directly in the parameter; otherwise points into the parsed
    // document.
    const Json* observation = nullptr;
};

std::variant<Measurement, Refusal> ReadQuantity(const Json& quantity, const MeasuredParameter& parameter,
                                                const TextLanguage& texts) {
    const std::string name(parameter.name);
    if (!quantity.is_object())
        // xgettext:python-brace-format
        return Unusable("structure", Said(texts, N_("{name} valueQuantity is no object"), {{"name", name}}), name);
    // A value with a comparator is a bound, not a measurement, so it is refused whatever the
    // comparator is. Testing this before `value` reports the censoring even if the number is
    // missing too. A comparator that is no string appears as empty text.
    if (const Json* comparator = Member(quantity, "comparator"))
        return Unusable("value",
                        // xgettext:python-brace-format
                        Said(texts, N_("{name} censored (comparator {comparator})"),
                             {{"name", name},
                              {"comparator", comparator->is_string() ? comparator->get_ref<const std::string&>()
                                                                     : std::string_view()}}),
                        name);
    const Json* value = Member(quantity, "value");
    if (!value) return Unusable("required", rules::MissingStatus(StatusName(parameter.quantity, texts), texts), name);
    // A `value` of JSON null or a number in quotes ends up here, as present but not a number.
    if (!value->is_number())
        return Unusable("value", rules::NotANumberStatus(StatusName(parameter.quantity, texts), texts), name);
    const std::string_view system = StringMember(quantity, "system");
    const std::string_view code = StringMember(quantity, "code");
    // A code counts only under the UCUM system, so a familiar code without a system is refused as
    // well. That case shares the message for an unknown UCUM code, as there is no system to quote;
    // a foreign system is named in the text.
    const std::optional<rules::UcumUnit> unit =
        system == rules::UcumSystem ? rules::UcumUnitNamed(parameter.quantity, code) : std::nullopt;
    if (!unit)
        return Unusable("value",
                        system == rules::UcumSystem || system.empty()
                            // xgettext:python-brace-format
                            ? Said(texts, N_("{name} unit '{code}' unknown; use UCUM {units}"),
                                   {{"name", name}, {"code", code}, {"units", rules::UcumUnitList(parameter.quantity)}})
                            // xgettext:python-brace-format
                            : Said(texts, N_("{name} unit '{code}' of system '{system}' unknown; use UCUM {units}"),
                                   {{"name", name},
                                    {"code", code},
                                    {"system", system},
                                    {"units", rules::UcumUnitList(parameter.quantity)}}),
                        name);
    // The observation stays null here; ReadMeasurement fills it in when the quantity came from
    // one.
    return Measurement{value->get<double>(), *unit, nullptr};
}

// An Observation's LOINC codes must include one of the quantity's; a
// quantity without codes of its own refuses those of the others.
std::optional<Refusal> CheckLoincCodes(const Json& observation, const MeasuredParameter& parameter,
                                       const TextLanguage& texts) {
    const Json* code = Member(observation, "code");
    const Json* codings = code ? Member(*code, "coding") : nullptr;
    // An Observation without LOINC codings passes, here and after the loop below: nothing in it
    // contradicts the parameter's name, which alone then decides the quantity.
    if (!codings || !codings->is_array()) return std::nullopt;
    std::vector<std::string_view> loinc;
    for (const Json& coding : *codings)
        if (StringMember(coding, "system") == LoincSystem) loinc.push_back(StringMember(coding, "code"));
    if (loinc.empty()) return std::nullopt;
    // Unused places in the table are empty strings, so without the first test a coding that lacks
    // its code would match them.
    const auto names = [&](const MeasuredParameter& p, std::string_view c) {
        return !c.empty() && std::find(p.loincCodes.begin(), p.loincCodes.end(), c) != p.loincCodes.end();
    };
    const std::string name(parameter.name);
    if (!parameter.loincCodes.front().empty()) {
        // One matching code is enough; further LOINC codes beside it do no harm. When none
        // matches, the refusal quotes only the first.
        if (std::any_of(loinc.begin(), loinc.end(), [&](std::string_view c) { return names(parameter, c); }))
            return std::nullopt;
        return Unusable("value",
                        // xgettext:python-brace-format
                        Said(texts, N_("{name} Observation has no LOINC code of {name} ({code})"),
                             {{"name", name}, {"code", loinc.front()}}),
                        name);
    }
    // Reached for a quantity without codes, as specific-insulin is. There 2345-7 is refused as a
    // code of glucose, while a code found in no row passes.
    for (const std::string_view c : loinc)
        for (const MeasuredParameter& other : MeasuredParameters)
            if (names(other, c))
                return Unusable("value",
                                // xgettext:python-brace-format
                                Said(texts, N_("{name} Observation has the LOINC code {code} of {other}"),
                                     {{"name", name}, {"code", c}, {"other", other.name}}),
                                name);
    return std::nullopt;
}

std::variant<Measurement, Refusal> ReadMeasurement(const Json& entry, const MeasuredParameter& parameter,
                                                   const TextLanguage& texts) {
    const std::string name(parameter.name);
    const std::string_view batchName = StatusName(parameter.quantity, texts);
    // A quantity directly in the entry takes precedence: a `resource` beside it is not looked at,
    // and so adds no id or time to the answer.
    if (const Json* quantity = Member(entry, "valueQuantity")) return ReadQuantity(*quantity, parameter, texts);
    // A text result is reported as not a number, which says more than the structural refusal
    // below.
    if (Member(entry, "valueString")) return Unusable("value", rules::NotANumberStatus(batchName, texts), name);
    const Json* resource = Member(entry, "resource");
    if (!resource)
        return Unusable("structure",
                        // xgettext:python-brace-format
                        Said(texts, N_("{name} needs a valueQuantity or an Observation resource"), {{"name", name}}),
                        name);
    if (StringMember(*resource, "resourceType") != "Observation")
        // xgettext:python-brace-format
        return Unusable("structure", Said(texts, N_("{name} resource is no Observation"), {{"name", name}}), name);
    // Checked before the value, so an Observation of the wrong quantity is refused for its code
    // even when its value is missing or unusable.
    if (std::optional<Refusal> wrongCode = CheckLoincCodes(*resource, parameter, texts)) return *wrongCode;
    const Json* quantity = Member(*resource, "valueQuantity");
    if (!quantity) {
        if (Member(*resource, "valueString")) return Unusable("value", rules::NotANumberStatus(batchName, texts), name);
        return Unusable("required", rules::MissingStatus(batchName, texts), name);
    }
    std::variant<Measurement, Refusal> read = ReadQuantity(*quantity, parameter, texts);
    // Only a successful read holds a Measurement; a refusal is returned as it is.
    if (auto* measurement = std::get_if<Measurement>(&read)) measurement->observation = resource;
    return read;
}

// The factor parameter of a hormone: its default when absent.
std::variant<double, Refusal> ReadFactor(const ByName& byName, const MeasuredParameter& parameter,
                                         const TextLanguage& texts) {
    const double factor = rules::RuleFor(parameter.quantity).defaultFactor;
    // Glucose has no factor parameter, so its rule's default holds.
    if (parameter.factorName.empty()) return factor;
    std::variant<const Json*, Refusal> entry = OneEntry(byName, parameter.factorName, texts);
    if (auto* refusal = std::get_if<Refusal>(&entry)) return *refusal;
    const Json* found = std::get<const Json*>(entry);
    if (!found) return factor;
    const Json* value = Member(*found, "valueDecimal");
    const std::string name(parameter.factorName);
    // The default is for an absent parameter only. One that is present without a usable number is
    // refused, so that a mistaken factor is not silently replaced by the default.
    if (!value || !value->is_number())
        // xgettext:python-brace-format
        return Unusable("value", Said(texts, N_("{name} needs a valueDecimal"), {{"name", name}}), name);
    const double given = value->get<double>();
    if (!rules::IsPlausibleFactor(parameter.quantity, given))
        return Unusable("value", name + ": " + rules::FactorRefusal(texts.language, parameter.quantity), name);
    return given;
}

// What a value in `unit` was multiplied by into the first unit: 1 for the
// first unit, `factor` for the second, 0.001 for C-peptide's pmol/L.
double AppliedFactor(rules::ValueUnit unit, double factor) {
    // Tested before `unit`, so that for a scaled unit the power of ten decides and `factor` plays
    // no part.
    if (unit.IsScaled()) return rules::MoveDecimalPoint(1.0, unit.tenPower);
    return unit.unit == rules::Unit::First ? 1.0 : factor;
}

// The measurement in the first unit, checked against the accepted range,
// with the conversion applied, if any.
std::variant<double, Refusal> FirstUnitValue(const Measurement& measurement, double factor,
                                             const MeasuredParameter& parameter, ForwardInput& input,
                                             const TextLanguage& texts) {
    const rules::QuantityRule& rule = rules::RuleFor(parameter.quantity);
    const rules::ColumnUnit column{&rule, measurement.unit.unit, factor};
    // This call does both the conversion and the range check. Without a first-unit value the
    // measurement is refused, and `problem` holds the text for it.
    const rules::CellCheck check = rules::CheckCellValue(measurement.value, column, '.', true, texts);
    if (!check.firstUnitValue) return Unusable("value", check.problem, parameter.name);
    const double applied = AppliedFactor(measurement.unit.unit, factor);
    const auto isolated = [&](std::string_view text) { return rules::IsolatedFor(texts.language, text); };
    // The exact comparison works because AppliedFactor returns the literal 1.0 for the first unit,
    // where there is no conversion to mention. The notes are appended in call order, glucose
    // before the hormone.
    if (applied != 1.0)
        input.conversions.push_back(rules::FormatText(
            // xgettext:python-brace-format
            // TRANSLATORS: {parameter} is the parameter's name as the request gives it; the units are UCUM codes.
            texts(rules::N_("{parameter}: {from} to {to} with factor {factor}")),
            {{"parameter", parameter.name},
             {"from", isolated(measurement.unit.code)},
             {"to", isolated(rules::UcumFirstUnit(parameter.quantity))},
             {"factor", isolated(format::FormatShortest(applied))}}));
    return *check.firstUnitValue;
}

// The input Observations' ids and, when they all have the same, their time.
void KeepObservationFacts(const std::vector<const Json*>& observations, ForwardInput& input) {
    std::optional<std::string> time;
    // Starts false without Observations and is never set back to true, so one missing or differing
    // time is final. A measurement given as a plain valueQuantity is not in the list and does not
    // prevent a time.
    bool agree = !observations.empty();
    for (const Json* observation : observations) {
        const std::string_view id = StringMember(*observation, "id");
        // An id that does not fit is left out without a refusal, as the calculation does not
        // depend on it.
        if (IsFhirId(id)) input.observationIds.emplace_back(id);
        const std::string when(StringMember(*observation, "effectiveDateTime"));
        // Times are compared as text: the same instant written in two zones counts as different.
        // For times A, A, B the third clears `agree`, although `time` then moves on to B.
        if (when.empty() || (time && *time != when)) agree = false;
        time = when;
    }
    if (agree && time && time->size() <= MaxDateTimeLength && IsFhirDateTime(*time)) input.effectiveDateTime = time;
}

std::variant<const MeasuredParameter*, Refusal> TheHormone(const ByName& byName, const TextLanguage& texts) {
    const MeasuredParameter* hormone = nullptr;
    for (const MeasuredParameter& parameter : MeasuredParameters) {
        // Only measured names select a hormone; insulin-factor alone does not stand for insulin.
        if (parameter.quantity == Quantity::Glucose || !byName.contains(parameter.name)) continue;
        if (hormone)
            return Unusable(
                "structure",
                // xgettext:python-brace-format
                // TRANSLATORS: the parameters' names stay as the request gives them.
                Said(texts, N_("give one of insulin, specific-insulin or c-peptide, not {first} and {second}"),
                     {{"first", hormone->name}, {"second", parameter.name}}),
                parameter.name);
        // Kept while the loop goes on, so that a second hormone is noticed. With insulin and
        // c-peptide the text names both and the path points to c-peptide.
        hormone = &parameter;
    }
    // The path can name only one parameter, so insulin stands for the three alternatives.
    if (!hormone)
        return Unusable("required",
                        // TRANSLATORS: the parameters' names stay as the request gives them.
                        Said(texts, N_("insulin, specific-insulin or c-peptide missing")), "insulin");
    return hormone;
}

}  // namespace

std::variant<Json, Refusal> ReadParameters(std::string_view body, const TextLanguage& texts) {
    // The arguments mean no callback and no exceptions: a syntax error gives a discarded value,
    // which is tested next.
    Json document = Json::parse(body, nullptr, false);
    if (document.is_discarded())
        return Refusal{StatusBadRequest, "structure", Said(texts, N_("the body is no JSON")), ""};
    if (!document.is_object() || StringMember(document, "resourceType") != "Parameters")
        return Refusal{StatusBadRequest, "structure", Said(texts, N_("the body is no Parameters resource")), ""};
    const Json* entries = Member(document, "parameter");
    // EntriesByName depends on this check, because indexing by number throws on a value that is no
    // array. An absent `parameter` is let through and shows up later as a missing value.
    if (entries && (!entries->is_array() ||
                    std::any_of(entries->begin(), entries->end(), [](const Json& e) { return !e.is_object(); })))
        return Refusal{StatusBadRequest, "structure", Said(texts, N_("Parameters.parameter is no list of parameters")),
                       "Parameters.parameter"};
    return document;
}

std::variant<ForwardInput, Refusal> ReadForward(const Json& parameters, const TextLanguage& texts) {
    std::variant<ByName, Refusal> grouped = EntriesByName(parameters, texts);
    if (auto* refusal = std::get_if<Refusal>(&grouped)) return *refusal;
    const ByName& byName = std::get<ByName>(grouped);
    if (std::optional<Refusal> unknown = UnknownName(byName,
                                                     {"glucose", "insulin", "specific-insulin", "c-peptide",
                                                      "insulin-factor", "specific-insulin-factor", "c-peptide-factor"},
                                                     texts))
        return *unknown;
    // Repeated names are refused for all parameters before any value is read, so taking the front
    // entry further down means taking the only one.
    for (const MeasuredParameter& parameter : MeasuredParameters) {
        for (const std::string_view name : {parameter.name, parameter.factorName}) {
            // Glucose has an empty factor name, which is no parameter to look for.
            if (name.empty()) continue;
            std::variant<const Json*, Refusal> entry = OneEntry(byName, name, texts);
            if (auto* refusal = std::get_if<Refusal>(&entry)) return *refusal;
        }
    }

    ForwardInput input;
    std::vector<const Json*> observations;
    // A refusal from here is held back until glucose has been looked for, so a request that lacks
    // both is told about glucose first.
    std::variant<const MeasuredParameter*, Refusal> hormone = TheHormone(byName, texts);
    const auto glucoseEntry = byName.find("glucose");
    if (glucoseEntry == byName.end())
        return Unusable("required", rules::MissingStatus(StatusName(Quantity::Glucose, texts), texts), "glucose");
    if (auto* refusal = std::get_if<Refusal>(&hormone)) return *refusal;

    // Built only after both checks above: std::get would throw if `hormone` held a refusal. Each
    // row pairs a parameter with the field of `input` that receives its first-unit value.
    const std::pair<const MeasuredParameter*, double*> measured[] = {
        {&ParameterOf(Quantity::Glucose), &input.glucose},
        {std::get<const MeasuredParameter*>(hormone), &input.hormoneValue}};
    for (const auto& [parameter, target] : measured) {
        // The lookup cannot fail: glucose was found above, and TheHormone returns only a parameter
        // whose name is in the map.
        std::variant<Measurement, Refusal> read =
            ReadMeasurement(*byName.find(parameter->name)->second.front(), *parameter, texts);
        if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
        const Measurement& measurement = std::get<Measurement>(read);
        std::variant<double, Refusal> factor = ReadFactor(byName, *parameter, texts);
        if (auto* refusal = std::get_if<Refusal>(&factor)) return *refusal;
        // The factor is passed on whatever the unit; it takes effect only if the measurement came
        // in the second unit.
        std::variant<double, Refusal> value =
            FirstUnitValue(measurement, std::get<double>(factor), *parameter, input, texts);
        if (auto* refusal = std::get_if<Refusal>(&value)) return *refusal;
        *target = std::get<double>(value);
        if (measurement.observation) observations.push_back(measurement.observation);
    }
    // A factor parameter of another hormone is still checked.
    for (const MeasuredParameter& parameter : MeasuredParameters) {
        // The values are discarded, only refusals matter. A request that measures insulin is thus
        // still refused for a c-peptide-factor without a valueDecimal.
        std::variant<double, Refusal> factor = ReadFactor(byName, parameter, texts);
        if (auto* refusal = std::get_if<Refusal>(&factor)) return *refusal;
    }
    input.hormone = std::get<const MeasuredParameter*>(hormone)->quantity;
    // Runs last because the time is kept only if all the Observations used agree on it.
    KeepObservationFacts(observations, input);
    return input;
}

std::variant<ReverseInput, Refusal> ReadReverse(const Json& parameters, const TextLanguage& texts) {
    std::variant<ByName, Refusal> grouped = EntriesByName(parameters, texts);
    if (auto* refusal = std::get_if<Refusal>(&grouped)) return *refusal;
    const ByName& byName = std::get<ByName>(grouped);
    if (std::optional<Refusal> unknown = UnknownName(byName, {"percent-b", "percent-s"}, texts)) return *unknown;
    ReverseInput input;
    // The order here is the order of checking: if both are missing, percent-b is reported.
    const std::pair<std::string_view, double*> wanted[] = {{"percent-b", &input.percentB},
                                                           {"percent-s", &input.percentS}};
    for (const auto& [name, target] : wanted) {
        // The label goes into most of the texts, while the path keeps the parameter's own name.
        const std::string label(name == "percent-b" ? "%B" : "%S");
        std::variant<const Json*, Refusal> entry = OneEntry(byName, name, texts);
        if (auto* refusal = std::get_if<Refusal>(&entry)) return *refusal;
        const Json* found = std::get<const Json*>(entry);
        if (!found) return Unusable("required", rules::MissingStatus(label, texts), name);
        const Json* value = Member(*found, "valueDecimal");
        // If both forms are given, the quantity replaces the valueDecimal, even when it has no
        // `value` of its own; the entry is then refused below.
        if (const Json* quantity = Member(*found, "valueQuantity")) {
            if (Member(*quantity, "comparator"))
                // xgettext:python-brace-format
                return Unusable("value", Said(texts, N_("{name} censored"), {{"name", label}}), name);
            // Both code and system must match, so a bare % without the UCUM system is refused.
            if (StringMember(*quantity, "code") != "%" || StringMember(*quantity, "system") != rules::UcumSystem)
                // xgettext:python-brace-format
                return Unusable("value", Said(texts, N_("{name} unit must be UCUM %"), {{"name", label}}), name);
            value = Member(*quantity, "value");
        }
        if (!value)
            return Unusable("structure",
                            // xgettext:python-brace-format
                            Said(texts, N_("{name} needs a valueDecimal or a valueQuantity in %"), {{"name", name}}),
                            name);
        if (!value->is_number()) return Unusable("value", rules::NotANumberStatus(label, texts), name);
        *target = value->get<double>();
    }
    return input;
}

}  // namespace vemra::fhir
