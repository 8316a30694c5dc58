// The FHIR interface without the network: a request's method, target, media
// type and body to the status and resource that answer it. The HTTP server
// hands every request here; the tests and the fuzz target call it directly.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "JsonText.h"
#include "Reader.h"
#include "engine/rules/Language.h"

namespace vemra {
class ForwardCache;
}

namespace vemra::fhir {

struct ServiceSettings {
    std::string codeSystem;  // canonical URL of the calculation's codes
    std::string version;     // the software's
};

// With no setting, the codes' system is this URN of the project's own.
inline constexpr std::string_view DefaultCodeSystem = "urn:vemra:code-system";

inline constexpr std::size_t OperationBodyLimit = 64 * 1024;
inline constexpr std::size_t BundleBodyLimit = 16 * 1024 * 1024;
inline constexpr std::size_t BundleEntryLimit = 10'000;

struct Exchange {
    std::string_view method;
    std::string_view target;       // path and query as sent
    std::string_view contentType;  // of the body; empty when none
    std::string_view body;
    std::string_view acceptLanguage;  // the Accept-Language header; empty when none
};

// The language of an answer's texts (its Content-Language).
struct Answer {
    int status;
    Json resource;
    rules::Language language = rules::Language::English;
};

// The language an Accept-Language header chooses: the first of its tags by
// weight that names a language of ours, English when none does.
rules::Language RequestLanguage(std::string_view acceptLanguage);

// An OperationOutcome with one error issue.
Answer Outcome(const Refusal& refusal);

class Service {
public:
    explicit Service(ServiceSettings settings);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Thread-safe: each thread calculates in a work area of its own. The
    // answer's diagnostics and displays are in the request's language.
    Answer Handle(const Exchange& exchange) const;
    // Whether the path is one the service answers.
    static bool IsServicePath(std::string_view path);
    // The most body bytes a request to this target may have.
    static std::size_t BodyLimit(std::string_view target);

    Answer Forward(const Json& parameters, rules::Language language = rules::Language::English) const;
    Answer Reverse(const Json& parameters, rules::Language language = rules::Language::English) const;

private:
    Answer Respond(const Exchange& exchange, rules::Language language) const;
    Answer Batch(std::string_view body, rules::Language language) const;
    Answer Operation(std::string_view path, std::string_view body, rules::Language language) const;

    ServiceSettings settings_;
    std::unique_ptr<ForwardCache> cache_;
    Json metadata_;
};

// The path of a target: the query cut off, %24 read as '$'.
std::string PathOf(std::string_view target);

}  // namespace vemra::fhir
