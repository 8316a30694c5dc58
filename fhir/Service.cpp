/*
 * Turns one HTTP-like exchange into a status and a JSON resource, without touching the network.
 * Handle picks the language and passes the exchange to Respond, which checks method, path, format
 * and media type against a route table before any body is parsed. Operation bodies are read into
 * typed inputs, calculated and wrapped as Parameters; a batch runs its entries one after another
 * through the same Forward and Reverse. A failed check becomes a Refusal, which Outcome turns into
 * an OperationOutcome. Settings and the capability statement are fixed at construction, the
 * forward cache is shared by the requests, and engine scratch state belongs to the thread.
 */
#include "Service.h"

#include <chrono>
#include <ctime>

#include "Resources.h"
#include "engine/Engine.h"
#include "engine/ForwardCache.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/Translate.h"
#include "engine/rules/TranslatedRules.h"
#include "engine/rules/UcumUnits.h"

namespace vemra::fhir {
namespace {

using rules::Language;
using rules::N_;
using rules::Quantity;

// The calculation's code and its display.
constexpr std::string_view ResultCode = "steady-state-model";
// N_ only marks the literal for translation; the text stays as written here until Translate is
// called for a request's language.
constexpr std::string_view ResultDisplay = N_("Beta-cell function, insulin sensitivity and insulin resistance");
// xgettext:python-brace-format
// TRANSLATORS: the note of a result whose inputs were converted; {conversions} lists them, separated by "; ".
constexpr std::string_view ConvertedPattern = N_("Converted {conversions}.");

// The refusals of a request that the service does not take, in its language.
Refusal Refused(int status, std::string_view issueCode, Language language, std::string_view text,
                std::string_view expression = {}) {
    // Translation happens here, so callers pass the N_ literal itself. A text with a placeholder
    // needs FormatText after Translate, which is why such refusals are built by hand elsewhere.
    return {status, issueCode, std::string(rules::Translate(language, text)), std::string(expression)};
}

constexpr int ResultDecimals = 1;  // %B, %S and IR as the calculator shows them
constexpr std::string_view UnroundedIrExtension = "urn:vemra:extension:ir-unrounded";

// The reverse calculation's outputs, in their first units, with the decimals
// `vemra reverse` shows.
struct ReverseOutput {
    std::string_view name;
    Quantity quantity;
    int decimals;
};
// The order is a contract with Reverse: entry k names, rounds and gives the unit of outputs[k] as
// CalcReverse fills it. Reordering or adding a row means changing that call and its array too.
constexpr ReverseOutput ReverseOutputs[] = {
    {"glucose", Quantity::Glucose, 1},
    {"insulin", Quantity::Insulin, 1},
    {"specific-insulin", Quantity::SpecificInsulin, 1},
    {"c-peptide", Quantity::CPeptide, 2},
};

// One engine work area per thread, created on the thread's first calculation and reused by its
// later ones. It lets the const methods of one Service calculate on several threads without
// sharing scratch data; the reference must not be handed to another thread.
EngineState& ThreadEngineState() {
    thread_local EngineState state{};
    return state;
}

// Takes the number as text that is already rounded, so the decimals are chosen by the caller. The
// UCUM code serves as both the readable unit and the machine code.
Json UcumQuantity(std::string_view value, std::string_view code) {
    return {{"value", Decimal(value)}, {"unit", code}, {"system", rules::UcumSystem}, {"code", code}};
}

// A FHIR CodeableConcept holds a list of codings, so the single coding is wrapped in an explicit
// array.
Json Coding(const ServiceSettings& settings, std::string_view code, std::string_view display) {
    return {{"coding", Json::array({{{"system", settings.codeSystem}, {"code", code}, {"display", display}}})}};
}

Json Component(const ServiceSettings& settings, std::string_view code, std::string_view display, double value,
               std::string_view unit) {
    return {{"code", Coding(settings, code, display)},
            {"valueQuantity", UcumQuantity(format::FormatFixed(value, ResultDecimals), unit)}};
}

// Builds the answer of a successful forward calculation. The caller must have ruled out a zero %S,
// since IR is derived from it here. The optional elements are left out, not written empty, when
// the input has nothing for them.
Json ResultObservation(const ServiceSettings& settings, const ForwardInput& input, double percentB, double percentS,
                       Language language) {
    Json observation = {{"resourceType", "Observation"},
                        {"status", "final"},
                        {"code", Coding(settings, ResultCode, rules::Translate(language, ResultDisplay))}};
    if (input.effectiveDateTime) observation["effectiveDateTime"] = *input.effectiveDateTime;
    if (!input.observationIds.empty()) {
        Json derived = Json::array();
        for (const std::string& id : input.observationIds) derived.push_back({{"reference", "Observation/" + id}});
        observation["derivedFrom"] = derived;
    }
    if (!input.conversions.empty()) {
        std::string conversions;
        // The separator goes before each item but the first, so two conversions a and b read "a;
        // b".
        for (std::size_t k = 0; k < input.conversions.size(); ++k)
            conversions += (k ? "; " : "") + input.conversions[k];
        const std::string text =
            rules::FormatText(rules::Translate(language, ConvertedPattern), {{"conversions", conversions}});
        observation["note"] = Json::array({{{"text", text}}});
    }
    // IR comes from the unrounded %S, not from the one-decimal figure shown beside it. The
    // component's value is rounded like the others, and the extension carries the same IR at full
    // precision for clients that calculate further. The unit "1" is UCUM's for a dimensionless
    // number.
    Json ir = Component(settings, "ir", "IR", rules::InsulinResistance(percentS), "1");
    ir["extension"] =
        Json::array({{{"url", UnroundedIrExtension},
                      {"valueDecimal", Decimal(format::FormatShortest(rules::InsulinResistance(percentS)))}}});
    observation["component"] = Json::array({Component(settings, "percent-b", "%B", percentB, "%"),
                                            Component(settings, "percent-s", "%S", percentS, "%"), ir});
    return observation;
}

// For inputs that were read properly but gave no result: status 422, with the diagnostics made of
// the code's status and its text joined by ": ".
Answer EngineRefusal(int code, Language language) {
    return Outcome({StatusUnprocessable, "value",
                    rules::NoSolutionStatus(language, code) + ": " + rules::ResultText(language, code), ""});
}

// The current UTC time to the second, not just the date. The text takes 20 characters and a
// terminator, well within the buffer; gmtime_r fills a local struct instead of the C library's
// shared one.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The media type of a Content-Type, lower case, parameters cut off.
std::string MediaType(std::string_view contentType) {
    // Without a ';' find returns npos and substr keeps the whole text. "Application/JSON ;
    // charset=utf-8" is cut to "Application/JSON ", loses its trailing blank and ends as
    // "application/json".
    std::string type(contentType.substr(0, contentType.find(';')));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return type;
}

bool IsJsonMediaType(std::string_view contentType) {
    const std::string type = MediaType(contentType);
    return type == "application/fhir+json" || type == "application/json";
}

// The _format a query asks for; empty when none.
std::string_view FormatAsked(std::string_view target) {
    // Walks the query pair by pair and returns the first _format value as sent, with no
    // percent-decoding. For "/metadata?a=1&_format=json" the pair "a=1" is skipped and "json"
    // returned. The result is a view into the target and lives no longer than it does.
    const std::size_t query = target.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = target.substr(query + 1);
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find('&'));
        // sizeof counts the literal's terminator, so 9 - 1 = 8 characters are dropped.
        if (pair.starts_with("_format=")) return pair.substr(sizeof "_format=" - 1);
        // A pair shorter than the rest was ended by '&', which the + 1 steps over; otherwise this
        // was the last pair and the loop ends.
        rest = pair.size() < rest.size() ? rest.substr(pair.size() + 1) : std::string_view{};
    }
    return {};
}

// No _format counts as JSON. Because the value arrives undecoded, the percent-encoded spellings
// are compared literally.
bool IsJsonFormat(std::string_view format) {
    return format.empty() || format == "json" || IsJsonMediaType(format) || format == "application%2Ffhir%2Bjson" ||
           format == "application%2Fjson";
}

enum class Route { Metadata, ForwardDefinition, ReverseDefinition, Forward, Reverse, Batch, None };

struct RouteEntry {
    std::string_view path;
    std::string_view method;
    Route route;
};
// Each path appears once, with the one method it takes. That lets Respond tell an unknown path
// (404) from a known path called with the wrong method (405).
constexpr RouteEntry Routes[] = {
    {"/metadata", "GET", Route::Metadata},
    {"/OperationDefinition/vemra-forward", "GET", Route::ForwardDefinition},
    {"/OperationDefinition/vemra-reverse", "GET", Route::ReverseDefinition},
    {"/$vemra-forward", "POST", Route::Forward},
    {"/$vemra-reverse", "POST", Route::Reverse},
    {"/", "POST", Route::Batch},
};

// Matches the whole path exactly, so the argument must already have been through PathOf. The
// pointer goes into the static table and stays valid; null means no such path.
const RouteEntry* RouteOf(std::string_view path) {
    for (const RouteEntry& entry : Routes)
        if (entry.path == path) return &entry;
    return nullptr;
}

}  // namespace

// The expression, which names the offending element, is written only when there is one; a body
// that is no JSON has none to point at.
Answer Outcome(const Refusal& refusal) {
    Json issue = {{"severity", "error"}, {"code", refusal.issueCode}, {"diagnostics", refusal.diagnostics}};
    if (!refusal.expression.empty()) issue["expression"] = Json::array({refusal.expression});
    return {refusal.status, {{"resourceType", "OperationOutcome"}, {"issue", Json::array({issue})}}};
}

std::string PathOf(std::string_view target) {
    constexpr std::string_view EncodedDollar = "%24";
    const std::string_view raw = target.substr(0, target.find('?'));
    std::string path;
    path.reserve(raw.size());
    // "/%24vemra-forward/?x=1" loses its query, has %24 turned into '$' and its last slash
    // removed, giving "/$vemra-forward". Other escapes are copied unchanged.
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw.substr(at).starts_with(EncodedDollar)) {
            path.push_back('$');
            // Skips two characters here and the third by the loop's own increment.
            at += EncodedDollar.size() - 1;
        } else {
            path.push_back(raw[at]);
        }
    }
    // The length test keeps the root path "/" from becoming empty, which would no longer match the
    // batch route.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The default code system must be filled in before CapabilityStatement reads the settings. The
// statement is built once, so its date is the moment of construction and each metadata request
// gets the same one.
Service::Service(ServiceSettings settings) : settings_(std::move(settings)), cache_(std::make_unique<ForwardCache>()) {
    if (settings_.codeSystem.empty()) settings_.codeSystem = DefaultCodeSystem;
    metadata_ = CapabilityStatement(settings_, Today());
}

// Defined here because unique_ptr needs the complete ForwardCache to delete it, and the header
// only declares that class.
Service::~Service() = default;

bool Service::IsServicePath(std::string_view path) {
    return RouteOf(path) != nullptr;
}

// Compares the path, not the raw target, so "/?_format=json" still gets the larger batch limit.
// Any other target, known or not, gets the operation limit.
std::size_t Service::BodyLimit(std::string_view target) {
    return PathOf(target) == "/" ? BundleBodyLimit : OperationBodyLimit;
}

// Expects parameters whose shape was already checked, by ReadParameters or by BatchEntry. Reading
// failures return their own refusal; the calculation goes through the shared cache with this
// thread's work area.
Answer Service::Forward(const Json& parameters, Language language) const {
    std::variant<ForwardInput, Refusal> read = ReadForward(parameters, rules::TextsIn(language));
    if (auto* refusal = std::get_if<Refusal>(&read)) return Outcome(*refusal);
    const ForwardInput& input = std::get<ForwardInput>(read);
    const ForwardOutcome outcome =
        cache_->Calculate(ThreadEngineState(), input.glucose, input.hormoneValue, rules::KindOf(input.hormone));
    // A zero %S is turned away here as well, so ResultObservation never derives IR from it.
    if (outcome.code != ResultOk || outcome.percentS == 0) return EngineRefusal(outcome.code, language);
    return {StatusOk,
            {{"resourceType", "Parameters"},
             {"parameter", Json::array({{{"name", "result"},
                                         {"resource", ResultObservation(settings_, input, outcome.percentB,
                                                                        outcome.percentS, language)}}})}}};
}

// Unlike Forward it calls the engine directly, without the cache. The outputs are read only after
// the code is known to be ResultOk.
Answer Service::Reverse(const Json& parameters, Language language) const {
    std::variant<ReverseInput, Refusal> read = ReadReverse(parameters, rules::TextsIn(language));
    if (auto* refusal = std::get_if<Refusal>(&read)) return Outcome(*refusal);
    const ReverseInput& input = std::get<ReverseInput>(read);
    double outputs[4];
    const int code = CalcReverse(ThreadEngineState(), input.percentB, input.percentS, outputs[0], outputs[1],
                                 outputs[2], outputs[3]);
    if (code != ResultOk) return EngineRefusal(code, language);
    Json answer = Json::array();
    for (std::size_t k = 0; k < std::size(ReverseOutputs); ++k) {
        const ReverseOutput& output = ReverseOutputs[k];
        answer.push_back({{"name", output.name},
                          {"valueQuantity", UcumQuantity(format::FormatFixed(outputs[k], output.decimals),
                                                         rules::UcumFirstUnit(output.quantity))}});
    }
    return {StatusOk, {{"resourceType", "Parameters"}, {"parameter", answer}}};
}

// Any path but the forward one is taken as the reverse operation, so callers must pass only those
// two; Respond does so by its routes.
Answer Service::Operation(std::string_view path, std::string_view body, Language language) const {
    std::variant<Json, Refusal> parameters = ReadParameters(body, rules::TextsIn(language));
    if (auto* refusal = std::get_if<Refusal>(&parameters)) return Outcome(*refusal);
    return path == "/$vemra-forward" ? Forward(std::get<Json>(parameters), language)
                                     : Reverse(std::get<Json>(parameters), language);
}

namespace {

// A batch response states each entry's status as text, code and reason phrase together. A status
// not listed is written as its bare number.
std::string StatusLine(int status) {
    switch (status) {
        case StatusOk:
            return "200 OK";
        case StatusBadRequest:
            return "400 Bad Request";
        case StatusNotFound:
            return "404 Not Found";
        case StatusMethodNotAllowed:
            return "405 Method Not Allowed";
        case StatusUnprocessable:
            return "422 Unprocessable Entity";
        default:
            return std::to_string(status);
    }
}

// One batch entry: a POST of one of the two operations.
Answer BatchEntry(const Service& service, const Json& entry, Language language) {
    // find is called only on an object; for anything else the iterator is end(), and the first
    // test below refuses the entry before using it.
    const auto request = entry.is_object() ? entry.find("request") : entry.end();
    if (!entry.is_object() || request == entry.end() || !request->is_object())
        return Outcome(Refused(StatusBadRequest, "structure", language, N_("batch entry without a request"),
                               "Bundle.entry.request"));
    const auto method = request->find("method");
    const auto url = request->find("url");
    if (method == request->end() || !method->is_string() || url == request->end() || !url->is_string())
        return Outcome(Refused(StatusBadRequest, "structure", language,
                               N_("batch entry request without method and url"), "Bundle.entry.request"));
    // Entry urls may be relative: "$vemra-forward" gains a leading slash here and then compares
    // like a request path.
    std::string path = PathOf(url->get<std::string>());
    if (!path.starts_with("/")) path.insert(0, "/");
    if (path != "/$vemra-forward" && path != "/$vemra-reverse")
        return Outcome(Refused(StatusNotFound, "not-supported", language,
                               N_("batch entries call $vemra-forward or $vemra-reverse"), "Bundle.entry.request.url"));
    if (method->get<std::string>() != "POST")
        return Outcome(Refused(StatusMethodNotAllowed, "not-supported", language, N_("batch entries are POSTs"),
                               "Bundle.entry.request.method"));
    // The resource is already parsed and does not pass through ReadParameters, so its type and the
    // shape of its parameter list are checked here before Forward or Reverse gets it. A missing
    // list is let through for the reader to judge.
    const auto resource = entry.find("resource");
    if (resource == entry.end() || !resource->is_object() || !resource->contains("resourceType") ||
        (*resource)["resourceType"] != "Parameters")
        return Outcome(Refused(StatusBadRequest, "structure", language,
                               N_("batch entry resource is no Parameters resource"), "Bundle.entry.resource"));
    const auto entries = resource->find("parameter");
    if (entries != resource->end() &&
        (!entries->is_array() ||
         std::any_of(entries->begin(), entries->end(), [](const Json& e) { return !e.is_object(); })))
        return Outcome(Refused(StatusBadRequest, "structure", language,
                               N_("Parameters.parameter is no list of parameters"), "Parameters.parameter"));
    return path == "/$vemra-forward" ? service.Forward(*resource, language) : service.Reverse(*resource, language);
}

}  // namespace

Answer Service::Batch(std::string_view body, Language language) const {
    // With exceptions turned off, a syntax error yields a discarded value, tested next. The object
    // test must then come before the lookups by key, which throw on other JSON types.
    Json bundle = Json::parse(body, nullptr, false);
    if (bundle.is_discarded())
        return Outcome(Refused(StatusBadRequest, "structure", language, N_("the body is no JSON")));
    if (!bundle.is_object() || !bundle.contains("resourceType") || bundle["resourceType"] != "Bundle" ||
        !bundle.contains("type") || bundle["type"] != "batch")
        return Outcome(Refused(StatusBadRequest, "structure", language, N_("the body is no Bundle of type batch")));
    const auto entries = bundle.find("entry");
    if (entries != bundle.end() && !entries->is_array())
        return Outcome(Refused(StatusBadRequest, "structure", language, N_("Bundle.entry is no list"), "Bundle.entry"));
    // A batch without an entry list is valid and gets an empty response list. The limit is
    // inclusive: 10,000 entries pass and 10,001 are refused as a whole, before any is calculated.
    const std::size_t count = entries == bundle.end() ? 0 : entries->size();
    if (count > BundleEntryLimit)
        return Outcome({StatusTooLarge, "too-long",
                        rules::FormatText(
                            // xgettext:python-brace-format
                            rules::Translate(language, N_("a batch holds at most {limit} entries")),
                            {{"limit", rules::IsolatedFor(language, std::to_string(BundleEntryLimit))}}),
                        "Bundle.entry"});
    Json responses = Json::array();
    // Responses keep the order of the entries, so a client can match them by position. A refused
    // entry puts its OperationOutcome in its own place and does not stop the rest; the batch
    // itself still answers 200.
    for (std::size_t k = 0; k < count; ++k) {
        Answer answer = BatchEntry(*this, (*entries)[k], language);
        responses.push_back(
            {{"resource", std::move(answer.resource)}, {"response", {{"status", StatusLine(answer.status)}}}});
    }
    return {StatusOk, {{"resourceType", "Bundle"}, {"type", "batch-response"}, {"entry", responses}}};
}

Language RequestLanguage(std::string_view acceptLanguage) {
    return rules::ChooseLanguage(rules::AcceptLanguageTags(acceptLanguage));
}

// Respond's answers carry the default language, so the chosen one is set here, in one place, for
// results and refusals alike.
Answer Service::Handle(const Exchange& exchange) const {
    const Language language = RequestLanguage(exchange.acceptLanguage);
    Answer answer = Respond(exchange, language);
    answer.language = language;
    return answer;
}

// The order of the checks decides which refusal a request with several faults gets: method outside
// GET and POST, unknown path, wrong method for the path, unwanted _format, then the body's media
// type. The body is parsed only after all have passed.
Answer Service::Respond(const Exchange& exchange, Language language) const {
    const bool get = exchange.method == "GET";
    if (!get && exchange.method != "POST")
        return Outcome(
            Refused(StatusMethodNotAllowed, "not-supported", language, N_("the service answers GET and POST")));
    const std::string path = PathOf(exchange.target);
    const RouteEntry* route = RouteOf(path);
    if (!route) return Outcome(Refused(StatusNotFound, "not-supported", language, N_("no such path")));
    if (route->method != exchange.method)
        return Outcome({StatusMethodNotAllowed, "not-supported",
                        rules::FormatText(
                            // xgettext:python-brace-format
                            // TRANSLATORS: {method} is the HTTP method the path takes, GET or POST.
                            rules::Translate(language, N_("{method} only")), {{"method", route->method}}),
                        ""});
    if (!IsJsonFormat(FormatAsked(exchange.target)))
        return Outcome(
            Refused(StatusUnsupportedMediaType, "not-supported", language, N_("the service writes JSON only")));
    // Only a POST needs a JSON Content-Type; a missing one is empty, matches neither type and is
    // refused with 415.
    if (!get && !IsJsonMediaType(exchange.contentType))
        return Outcome(Refused(StatusUnsupportedMediaType, "not-supported", language,
                               N_("the body must be application/fhir+json or application/json")));
    switch (route->route) {
        case Route::Metadata:
            return {StatusOk, metadata_};
        case Route::ForwardDefinition:
            return {StatusOk, *OperationDefinition(ForwardOperation)};
        case Route::ReverseDefinition:
            return {StatusOk, *OperationDefinition(ReverseOperation)};
        case Route::Forward:
        case Route::Reverse:
            return Operation(path, exchange.body, language);
        case Route::Batch:
            return Batch(exchange.body, language);
        // No table row uses None; it falls through to the same 404 as an unknown path.
        case Route::None:
            break;
    }
    return Outcome(Refused(StatusNotFound, "not-supported", language, N_("no such path")));
}

}  // namespace vemra::fhir
