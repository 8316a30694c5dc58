// `vemra serve`: the FHIR service on the command line.
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/rules/Language.h"

namespace vemra::fhir {

// A usage error of `vemra serve`; its message is one line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view ServeUsage =
    "vemra serve [--listen HOST:PORT] [--threads N] [--allow-origin ORIGIN]... [--code-system URI]";

// Serves until SIGTERM or SIGINT; the exit status. Throws UsageError. Its
// messages are in `language`; the line that says where it listens is English,
// for the programs that read it.
int RunServe(const std::vector<std::string_view>& args, rules::Language language = rules::Language::English);

}  // namespace vemra::fhir
