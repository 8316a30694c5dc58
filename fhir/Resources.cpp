/*
 * Builds the two documents a client reads to learn what the service offers: the
 * CapabilityStatement and, for a given operation, its OperationDefinition. Constant tables hold
 * the operations and their parameters, and both builders go through the same Operations table, so
 * a row added there is both announced and found by its code. Figures that belong to the
 * calculation's rules, such as ranges and default factors, are fetched when a definition is built
 * instead of being written in the tables. No state is kept between calls.
 */
#include "Resources.h"

#include <string>

#include "Service.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/UcumUnits.h"

namespace vemra::fhir {
namespace {

using rules::Quantity;

constexpr std::string_view CanonicalBase = "urn:vemra:OperationDefinition:";

// What a parameter's documentation adds from the rules: a measured
// quantity's units and accepted range, or a factor's default and span.
enum class RuleText { None, Measured, Factor };

// One row of a parameter table. The quantity reaches the text only when ruleText is Measured or
// Factor; rows that stop after the documentation get None and Glucose, and that Glucose is never
// shown.
struct ParameterDefinition {
    std::string_view name;
    std::string_view use;  // "in" or "out"
    // 0 for an optional parameter, 1 for a required one. There is no field for the maximum,
    // because DefinitionOf writes 1 for all of them.
    int min;
    std::string_view type;
    std::string_view documentation;
    RuleText ruleText = RuleText::None;
    Quantity quantity = Quantity::Glucose;
};

// The three hormones have min 0 because a minimum per parameter cannot say "exactly one of these";
// the insulin row says it in words. Rows are published in this order.
constexpr ParameterDefinition ForwardParameters[] = {
    {"glucose", "in", 1, "Quantity",
     "Fasting plasma glucose: a valueQuantity, or a resource that is an Observation with a valueQuantity (with a "
     "LOINC code, one of 2345-7, 1558-6, 14749-6, 14771-0, 77145-1).",
     RuleText::Measured, Quantity::Glucose},
    {"insulin", "in", 0, "Quantity",
     "Fasting insulin: a valueQuantity or an Observation (with a LOINC code, 20448-7 or 27873-9). Exactly one of "
     "insulin, specific-insulin and c-peptide.",
     RuleText::Measured, Quantity::Insulin},
    {"specific-insulin", "in", 0, "Quantity", "Fasting specific insulin: a valueQuantity or an Observation.",
     RuleText::Measured, Quantity::SpecificInsulin},
    {"c-peptide", "in", 0, "Quantity",
     "Fasting C-peptide: a valueQuantity or an Observation (with a LOINC code, 1986-9).", RuleText::Measured,
     Quantity::CPeptide},
    {"insulin-factor", "in", 0, "decimal", "Insulin's conversion factor, pmol/L per u[IU]/mL.", RuleText::Factor,
     Quantity::Insulin},
    {"specific-insulin-factor", "in", 0, "decimal", "Specific insulin's conversion factor, pmol/L per u[IU]/mL.",
     RuleText::Factor, Quantity::SpecificInsulin},
    {"c-peptide-factor", "in", 0, "decimal", "C-peptide's conversion factor, nmol/L per ng/mL.", RuleText::Factor,
     Quantity::CPeptide},
    {"result", "out", 1, "Observation",
     "The calculation: components %B and %S (UCUM %) and IR (UCUM 1), one decimal, IR with 100 / %S unrounded in "
     "an extension; derivedFrom the input Observations that have an id; a note naming each conversion applied."},
};

// Appends the rules' current figures to the row's fixed text, so a changed range or factor shows
// up in the definition without an edit to the tables.
std::string DocumentationOf(const ParameterDefinition& p) {
    std::string text(p.documentation);
    const rules::QuantityRule& rule = rules::RuleFor(p.quantity);
    if (p.ruleText == RuleText::Measured) {
        // The bounds are read without a test, so a row may be marked Measured only for a quantity
        // whose range the rules can give in the first unit at the default factor.
        const auto bounds = rules::RangeBoundTexts(p.quantity, rules::Unit::First, rule.defaultFactor, ".");
        text += " UCUM units " + rules::UcumUnitList(p.quantity) + ". Accepted from " + bounds->lower + " to " +
                bounds->upper + " " + std::string(rules::UcumFirstUnit(p.quantity)) + ", both included.";
    } else if (p.ruleText == RuleText::Factor) {
        text +=
            " Default " + format::FormatShortest(rule.defaultFactor) + "; " + rules::FactorSpanText(p.quantity) + ".";
    }
    // A row with RuleText::None comes out exactly as it stands in the table.
    return text;
}

constexpr ParameterDefinition ReverseParameters[] = {
    {"percent-b", "in", 1, "decimal",
     "Beta-cell function in percent of the healthy reference (valueDecimal, or valueQuantity in UCUM %)."},
    {"percent-s", "in", 1, "decimal",
     "Insulin sensitivity in percent of the healthy reference (valueDecimal, or valueQuantity in UCUM %)."},
    {"glucose", "out", 1, "Quantity", "Steady-state fasting plasma glucose in mmol/L."},
    {"insulin", "out", 1, "Quantity", "Steady-state fasting insulin in pmol/L."},
    {"specific-insulin", "out", 1, "Quantity", "Steady-state fasting specific insulin in pmol/L."},
    {"c-peptide", "out", 1, "Quantity", "Steady-state fasting C-peptide in nmol/L."},
};

// The pointers mark a half-open range, which lets one type refer to tables of different length:
// eight rows forward, six in reverse.
struct OperationText {
    std::string_view code;
    std::string_view name;
    std::string_view title;
    std::string_view description;
    const ParameterDefinition* begin;
    const ParameterDefinition* end;
};

// The code serves as lookup key, resource id and end of the canonical URL, so changing one changes
// all three for clients.
constexpr OperationText Operations[] = {
    {ForwardOperation, "VemraForward", "Beta-cell function, insulin sensitivity and insulin resistance",
     "%B, %S and IR = 100 / %S from fasting plasma glucose and one of insulin, specific insulin or C-peptide, by the "
     "steady-state model of glucose-insulin regulation. Estimates from a model, for research and for qualified "
     "health professionals.",
     std::begin(ForwardParameters), std::end(ForwardParameters)},
    {ReverseOperation, "VemraReverse", "Steady-state values for a beta-cell function and insulin sensitivity",
     "The steady-state fasting glucose, insulin, specific insulin and C-peptide of the model for a %B and %S.",
     std::begin(ReverseParameters), std::end(ReverseParameters)},
};

Json DefinitionOf(const OperationText& operation) {
    Json parameters = Json::array();
    // FHIR's max is a string, since it can also be "*", while min is a number; hence the quoted 1
    // beside an int.
    for (const ParameterDefinition* p = operation.begin; p != operation.end; ++p)
        parameters.push_back({{"name", p->name},
                              {"use", p->use},
                              {"min", p->min},
                              {"max", "1"},
                              {"documentation", DocumentationOf(*p)},
                              {"type", p->type}});
    // With system true and type and instance false, the operation is called at the service's base,
    // not on a resource type or a single resource.
    return {{"resourceType", "OperationDefinition"},
            {"id", operation.code},
            {"url", OperationCanonical(operation.code)},
            {"name", operation.name},
            {"title", operation.title},
            {"status", "active"},
            {"kind", "operation"},
            {"description", operation.description},
            {"affectsState", false},
            {"code", operation.code},
            {"system", true},
            {"type", false},
            {"instance", false},
            {"parameter", parameters}};
}

}  // namespace

// Both documents take the URL from here, so the definition named in the statement equals the url
// of the OperationDefinition. The name is not checked against the table.
std::string OperationCanonical(std::string_view operation) {
    return std::string(CanonicalBase) + std::string(operation);
}

Json CapabilityStatement(const ServiceSettings& settings, std::string_view date) {
    Json operations = Json::array();
    for (const OperationText& operation : Operations)
        operations.push_back({{"name", operation.code}, {"definition", OperationCanonical(operation.code)}});
    // FHIR defines format and rest as lists, so both are built as arrays although each has a
    // single entry.
    return {{"resourceType", "CapabilityStatement"},
            {"status", "active"},
            {"date", date},
            {"kind", "instance"},
            {"software", {{"name", "vemra"}, {"version", settings.version}}},
            {"implementation",
             {{"description", "The steady-state model of glucose-insulin regulation as FHIR operations"}}},
            {"fhirVersion", FhirVersion},
            {"format", Json::array({"json"})},
            {"rest", Json::array({{{"mode", "server"}, {"operation", operations}}})}};
}

// The code must match exactly, letter case included: "Vemra-Forward" finds nothing.
std::optional<Json> OperationDefinition(std::string_view operation) {
    for (const OperationText& candidate : Operations)
        if (candidate.code == operation) return DefinitionOf(candidate);
    return std::nullopt;
}

}  // namespace vemra::fhir
