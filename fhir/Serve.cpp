/*
 * Runs the service as a command: reads the arguments into settings, prepares the process, starts
 * the server and blocks until it has stopped. The options are read completely first, so a usage
 * error leaves as an exception before any socket is opened. The open file limit is raised and
 * SIGPIPE ignored before the server can take a connection. A failure to start listening gives exit
 * status 1, an ordinary stop 0. Standard output carries just the line with the listening address;
 * warnings, errors and the closing line go to standard error.
 */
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
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"

#ifndef VEMRA_VERSION
#error "VEMRA_VERSION must name the software's version"
#endif

namespace vemra::fhir {
namespace {

using rules::Language;
using rules::N_;

// Upper bound of --threads, itself allowed: 256 passes, 257 is refused.
constexpr int MostThreads = 256;

// The pattern is translated before its placeholders are filled, so the lookup sees the fixed text
// and not one with values in it.
std::string Said(Language language, std::string_view pattern,
                 std::initializer_list<rules::TextArgument> arguments = {}) {
    return rules::FormatText(rules::Translate(language, pattern), arguments);
}

struct ServeOptions {
    ServerSettings server;
    ServiceSettings service;
};

// Moves k on to the value, so that the caller's loop steps past it: for "--threads 4" k goes from
// 0 to 1 here and to 2 in the loop. Whatever follows is taken as the value, even another option.
std::string_view ValueOf(const std::vector<std::string_view>& args, std::size_t& k, Language language) {
    const std::string_view option = args[k];
    if (++k == args.size())
        // xgettext:python-brace-format
        throw UsageError(
            Said(language, N_("{option} needs a value; usage: {usage}"), {{"option", option}, {"usage", ServeUsage}}));
    return args[k];
}

// The whole text must be digits: "", "+8", "-1" and "8x" are refused, and so is a number too large
// for the type. Zero passes, so a caller that needs at least 1 checks for itself.
unsigned long WholeNumber(std::string_view text, std::string_view what, unsigned long most, Language language) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > most)
        // xgettext:python-brace-format
        // TRANSLATORS: {what} is an option or the port, as the command line names it.
        throw UsageError(Said(language, N_("{what} '{text}' is no number from 0 to {most}"),
                              {{"what", what}, {"text", text}, {"most", std::to_string(most)}}));
    return value;
}

// HOST:PORT, with an IPv6 host in brackets.
void ReadListen(std::string_view text, ServerSettings& settings, Language language) {
    // The last colon is the one before the port, which leaves the colons of an IPv6 host in the
    // host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        // xgettext:python-brace-format
        throw UsageError(Said(language, N_("--listen needs HOST:PORT, not '{text}'"), {{"text", text}}));
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    // The parse is only a check; the host is kept as text and parsed again by the server. Names
    // are not resolved, so "localhost" is refused.
    boost::asio::ip::make_address(std::string(host), ec);
    if (ec)
        // xgettext:python-brace-format
        throw UsageError(Said(language, N_("--listen host '{host}' is no IP address"), {{"host", host}}));
    settings.host = std::string(host);
    // TRANSLATORS: what the number after the colon of --listen HOST:PORT is.
    const std::string_view port = rules::Translate(language, N_("port"));
    // The bound of 65535 makes the cast lossless. Port 0 passes and lets the system choose a free
    // port, which the listening line then shows.
    settings.port = static_cast<unsigned short>(WholeNumber(text.substr(colon + 1), port, 65535, language));
}

// A repeated --listen, --threads or --code-system replaces the earlier value, while each
// --allow-origin adds one more origin.
ServeOptions ReadOptions(const std::vector<std::string_view>& args, Language language) {
    ServeOptions options;
    options.service.version = VEMRA_VERSION;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (arg == "--listen") {
            ReadListen(ValueOf(args, k, language), options.server, language);
        } else if (arg == "--threads") {
            options.server.threads =
                static_cast<int>(WholeNumber(ValueOf(args, k, language), "--threads", MostThreads, language));
            if (options.server.threads == 0) throw UsageError(Said(language, N_("--threads must be at least 1")));
        } else if (arg == "--allow-origin") {
            options.server.allowedOrigins.emplace_back(ValueOf(args, k, language));
        } else if (arg == "--code-system") {
            options.service.codeSystem = std::string(ValueOf(args, k, language));
        } else {
            // xgettext:python-brace-format
            throw UsageError(Said(language, N_("unknown option '{option}'; usage: {usage}"),
                                  {{"option", arg}, {"usage", ServeUsage}}));
        }
    }
    return options;
}

// Throws on text that is no address, so RunServe asks only after the server has been built from
// the same host.
bool IsLoopback(const std::string& host) {
    return boost::asio::ip::make_address(host).is_loopback();
}

// Room for every connection the server allows, its listener and the files
// it opens itself.
void RaiseOpenFileLimit() {
    constexpr rlim_t Wanted = ConnectionLimit + 64;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= Wanted) return;
    // An unprivileged process can raise its soft limit no further than the hard one. If the call
    // fails, the service runs on with the limit it had.
    limit.rlim_cur = std::min<rlim_t>(Wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int RunServe(const std::vector<std::string_view>& args, Language language) {
    const ServeOptions options = ReadOptions(args, language);
    RaiseOpenFileLimit();
    // A client that goes away mid-answer is an error of that write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The server keeps a reference to the service, so the service is declared first and destroyed
    // last.
    const Service service(options.service);
    std::optional<Server> server;
    try {
        server.emplace(service, options.server);
    } catch (const std::exception& error) {
        const std::string address = options.server.host + ":" + std::to_string(options.server.port);
        // xgettext:python-brace-format
        // TRANSLATORS: {reason} is the system's own words, which stay as they are.
        const std::string text = Said(language, N_("cannot listen on {address}: {reason}"),
                                      {{"address", rules::IsolatedFor(language, address)}, {"reason", error.what()}});
        std::fprintf(stderr, "vemra serve: %s\n", text.c_str());
        return 1;
    }
    if (!IsLoopback(options.server.host)) {
        const std::string text =
            Said(language,
                 // xgettext:python-brace-format
                 N_("warning: {host} is not a loopback address; the service speaks plain HTTP without authentication: "
                    "put it behind a reverse proxy with TLS and authentication"),
                 {{"host", rules::IsolatedFor(language, options.server.host)}});
        std::fprintf(stderr, "vemra serve: %s\n", text.c_str());
    }
    // The socket is already listening here, so a program that waits for this line can connect at
    // once. The flush matters when standard output is a pipe, where the line would otherwise stay
    // in the buffer.
    std::printf("listening on %s\n", server->Address().c_str());
    std::fflush(stdout);
    server->Run();
    // A second signal while the server winds down changes nothing.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    // TRANSLATORS: the service's last line, when it has stopped serving.
    std::fprintf(stderr, "vemra serve: %s\n", std::string(rules::Translate(language, N_("stopped"))).c_str());
    return 0;
}

}  // namespace vemra::fhir
