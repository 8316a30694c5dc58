// `vemra serve`: the FHIR service on the command line.
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

namespace vemra::fhir {

// A usage error of `vemra serve`; its message is one line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view ServeUsage =
    "vemra serve [--listen HOST:PORT] [--threads N] [--allow-origin ORIGIN]... [--code-system URI]";

// Serves until SIGTERM or SIGINT; the exit status. Throws UsageError.
int RunServe(const std::vector<std::string_view>& args);

}  // namespace vemra::fhir
