#include "Serve.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <exception>
#include <optional>

#include <boost/asio/ip/address.hpp>

#include "Server.h"
#include "Service.h"

#ifndef VEMRA_VERSION
#error "VEMRA_VERSION must name the software's version"
#endif

namespace vemra::fhir {
namespace {

constexpr int MostThreads = 256;

struct ServeOptions {
    ServerSettings server;
    ServiceSettings service;
};

std::string_view ValueOf(const std::vector<std::string_view>& args, std::size_t& k) {
    const std::string_view option = args[k];
    if (++k == args.size()) throw UsageError(std::string(option) + " needs a value; usage: " + std::string(ServeUsage));
    return args[k];
}

unsigned long WholeNumber(std::string_view text, std::string_view what, unsigned long most) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > most)
        throw UsageError(std::string(what) + " '" + std::string(text) + "' is no number from 0 to " +
                         std::to_string(most));
    return value;
}

// HOST:PORT, with an IPv6 host in brackets.
void ReadListen(std::string_view text, ServerSettings& settings) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) throw UsageError("--listen needs HOST:PORT, not '" + std::string(text) + "'");
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    boost::asio::ip::make_address(std::string(host), ec);
    if (ec) throw UsageError("--listen host '" + std::string(host) + "' is no IP address");
    settings.host = std::string(host);
    settings.port = static_cast<unsigned short>(WholeNumber(text.substr(colon + 1), "port", 65535));
}

ServeOptions ReadOptions(const std::vector<std::string_view>& args) {
    ServeOptions options;
    options.service.version = VEMRA_VERSION;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (arg == "--listen") {
            ReadListen(ValueOf(args, k), options.server);
        } else if (arg == "--threads") {
            options.server.threads = static_cast<int>(WholeNumber(ValueOf(args, k), "--threads", MostThreads));
            if (options.server.threads == 0) throw UsageError("--threads must be at least 1");
        } else if (arg == "--allow-origin") {
            options.server.allowedOrigins.emplace_back(ValueOf(args, k));
        } else if (arg == "--code-system") {
            options.service.codeSystem = std::string(ValueOf(args, k));
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'; usage: " + std::string(ServeUsage));
        }
    }
    return options;
}

bool IsLoopback(const std::string& host) {
    return boost::asio::ip::make_address(host).is_loopback();
}

// Room for every connection the server allows, its listener and the files
// it opens itself.
void RaiseOpenFileLimit() {
    constexpr rlim_t Wanted = ConnectionLimit + 64;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= Wanted) return;
    limit.rlim_cur = std::min<rlim_t>(Wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int RunServe(const std::vector<std::string_view>& args) {
    const ServeOptions options = ReadOptions(args);
    RaiseOpenFileLimit();
    // A client that goes away mid-answer is an error of that write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const Service service(options.service);
    std::optional<Server> server;
    try {
        server.emplace(service, options.server);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vemra serve: cannot listen on %s:%u: %s\n", options.server.host.c_str(),
                     options.server.port, error.what());
        return 1;
    }
    if (!IsLoopback(options.server.host))
        std::fprintf(stderr,
                     "vemra serve: warning: %s is not a loopback address; the service speaks plain HTTP without "
                     "authentication: put it behind a reverse proxy with TLS and authentication\n",
                     options.server.host.c_str());
    std::printf("listening on %s\n", server->Address().c_str());
    std::fflush(stdout);
    server->Run();
    // A second signal while the server winds down changes nothing.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::fprintf(stderr, "vemra serve: stopped\n");
    return 0;
}

}  // namespace vemra::fhir
