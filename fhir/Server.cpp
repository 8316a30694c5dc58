/*
 * Accepts HTTP connections and takes each through a chain of asynchronous steps: read the header,
 * read the body, let the service answer, write the answer, then read the next header or close. The
 * state shared by the connections lives in Server::State, and a pool of threads runs the handlers
 * of its io_context. Each connection has a strand of its own, and the listener and the stop share
 * another, so the handlers of one connection do not overlap. What crosses strands is atomic,
 * locked or posted to the right strand. SIGTERM or SIGINT closes the listener and the idle
 * connections and gives the others a grace period, after which Run returns.
 */
#include "Server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Service.h"
#include "engine/rules/Translate.h"

namespace vemra::fhir {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::string_view FhirJson = "application/fhir+json; charset=utf-8";
// The method is text from the client and can be long; the log line shows at most its first 16
// characters.
constexpr std::size_t LoggedMethodLength = 16;
constexpr std::chrono::seconds LingerTime{2};
constexpr std::chrono::milliseconds AcceptPause{50};
// Used both when the declared length is too large and when the limit is hit while reading. N_ only
// marks the text for translation; Refuse translates it.
constexpr std::string_view BodyTooLarge = rules::N_("the body exceeds its limit");

// One line a request on standard error: no body, no value, no header value,
// and a path only when it is one of the service's.
class RequestLog {
public:
    RequestLog() : prefix_(RandomPrefix()) {}
    // The random prefix tells the ids of different runs apart, since each run counts from 1:
    // 1a2b3c4d-1, then 1a2b3c4d-2. The atomic increment keeps two threads from getting the same
    // number. The longest id, 8 + 1 + 20 characters and the terminator, fits in 32.
    std::string NextId() {
        char text[32];
        std::snprintf(text, sizeof text, "%08x-%llu", prefix_, static_cast<unsigned long long>(++count_));
        return text;
    }
    void Write(std::string_view id, std::string_view method, std::string_view target, int status,
               Clock::duration duration) {
        const std::string path = PathOf(target);
        const bool known = Service::IsServicePath(path);
        const double ms = std::chrono::duration<double, std::milli>(duration).count();
        const std::string_view shownMethod = method.substr(0, LoggedMethodLength);
        std::lock_guard lock(mutex_);
        // The views need not end in a null character, so they are printed with an explicit length.
        std::fprintf(stderr, "request %.*s %.*s %s %d %.3f ms\n", static_cast<int>(id.size()), id.data(),
                     static_cast<int>(shownMethod.size()), shownMethod.data(), known ? path.c_str() : "(other path)",
                     status, ms);
    }
    void Note(std::string_view text) {
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }

private:
    static unsigned RandomPrefix() { return std::random_device{}(); }
    unsigned prefix_;
    std::atomic<std::uint64_t> count_{0};
    std::mutex mutex_;
};

}  // namespace

// What the listener, the sessions and the stop share. Once the threads run, the acceptor and the
// timers are used only on the control strand, the map only under its mutex, and the settings are
// only read. The service is held by reference and must outlive this.
struct Server::State {
    State(const Service& s, ServerSettings set) : service(s), settings(std::move(set)), io(settings.threads) {}
    const Service& service;
    ServerSettings settings;
    RequestLog log;
    // Number of living Session objects, raised in their constructor and lowered in their
    // destructor. Rejected connections are not counted.
    std::atomic<int> open{0};
    std::atomic<bool> stopping{false};
    // Set when Run's threads have ended. Sessions destroyed later, together with io, see it and no
    // longer post to the control strand, which is gone by then.
    std::atomic<bool> finished{false};
    std::mutex sessionsMutex;
    // One closer per session, keyed by the session's address and erased by its destructor. Stop
    // uses it to reach the sessions.
    std::unordered_map<const void*, std::function<void()>> closeIfIdle;
    // After the members its handlers use, before the objects that use it, so
    // that the sessions it still holds end while those members live.
    net::io_context io;
    // The listener, the signals and the timers of the stop run their handlers
    // here, one at a time, whatever thread runs them.
    net::strand<net::io_context::executor_type> control{net::make_strand(io)};
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::signal_set> signals;
    // Empty until Stop starts the grace period, which is why SessionEnded tests it.
    std::optional<net::steady_timer> grace;
    std::optional<net::steady_timer> acceptPause;

    void Accept();
    void Reject(tcp::socket socket);
    void Stop();
    void SessionEnded();
    // Compares the whole text: scheme, host and port must be written as in the option, and "*" has
    // no special meaning.
    bool OriginAllowed(std::string_view origin) const {
        return std::find(settings.allowedOrigins.begin(), settings.allowedOrigins.end(), origin) !=
               settings.allowedOrigins.end();
    }
};

namespace {

// One connection. The handler of the pending operation holds the shared pointer that keeps it
// alive, so a step that starts no further operation ends the session, and the destructor signs it
// off.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Server::State& server) : stream_(std::move(socket)), server_(server) { ++server_.open; }
    ~Session() {
        {
            std::lock_guard lock(server_.sessionsMutex);
            server_.closeIfIdle.erase(this);
        }
        // The count falls before SessionEnded looks at it; in the other order the last session
        // would still see itself as open and the stop would wait out its grace period.
        --server_.open;
        server_.SessionEnded();
    }

    void Start() {
        // The map gets a weak pointer: a strong one would keep the session alive for good, because
        // only its destructor removes the entry.
        std::weak_ptr<Session> weak = shared_from_this();
        {
            std::lock_guard lock(server_.sessionsMutex);
            server_.closeIfIdle[this] = [weak] {
                // Stop calls this from the control strand, while CloseIfIdle reads members that
                // belong to the session's strand, hence the post.
                if (auto self = weak.lock()) net::post(self->stream_.get_executor(), [self] { self->CloseIfIdle(); });
            };
        }
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
    }

private:
    void ReadHeader() {
        // Catches a session that was busy when the stop came: once its answer is written it
        // arrives here and closes instead of waiting for another request.
        if (server_.stopping) return Close();
        // A parser reads a single message, so each request gets a new one. The buffer stays, as it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(HeaderLimit);
        parser_->body_limit(BundleBodyLimit);
        busy_ = false;
        id_.clear();
        // This one deadline covers the wait for a request, its header and its body, since OnHeader
        // does not renew it. It also closes a connection left idle.
        stream_.expires_after(ReadTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        // The logged duration starts with the complete header, so time spent idle between requests
        // is not in it.
        started_ = Clock::now();
        if (ec) return OnReadError(ec);
        id_ = server_.log.NextId();
        busy_ = true;
        const auto& header = parser_->get();
        // The header's length is checked against the limit the parser had
        // while reading it, the bundles'; an operation's is smaller.
        const std::size_t limit = Service::BodyLimit(header.target());
        // Refuses a declared length before the body is read; a length equal to the limit passes. A
        // chunked body declares none and meets the limit set below while it is read, which
        // OnReadError answers with the same 413.
        if (parser_->content_length() && *parser_->content_length() > limit)
            return Refuse(StatusTooLarge, "too-long", BodyTooLarge);
        parser_->body_limit(limit);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    }

    void OnReadError(beast::error_code ec) {
        if (ec == http::error::header_limit)
            return Refuse(StatusHeadersTooLarge, "too-long", rules::N_("the headers exceed 16 KiB"));
        if (ec == http::error::body_limit) return Refuse(StatusTooLarge, "too-long", BodyTooLarge);
        // Bytes in the buffer or the parser mean that a request had begun. An idle connection that
        // runs out of time is closed without a note.
        if (ec == beast::error::timeout && (buffer_.size() > 0 || parser_->got_some()))
            server_.log.Note("request " + id_ + " read timed out; connection closed");
        // These are ends of the connection, not malformed requests: end_of_stream, for one, is a
        // client closing between two requests. What is left after them gets a 400.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == net::error::eof || ec == net::error::bad_descriptor ||
            !(buffer_.size() > 0 || parser_->got_some()))
            return Close();
        return Refuse(StatusBadRequest, "structure", rules::N_("the request is no HTTP/1.1 request"));
    }

    // A refusal before the service sees the request, in the language of what
    // the client sent of its headers.
    void Refuse(int status, std::string_view code, std::string_view text) {
        // The rest of the refused request may still be unread and would be taken for the next one,
        // so the connection is not used again.
        keepAlive_ = false;
        // An error in the header comes before OnHeader has given the request an id.
        if (id_.empty()) id_ = server_.log.NextId();
        const rules::Language language = RequestLanguage(FieldOf(http::field::accept_language));
        Answer answer = Outcome({status, code, std::string(rules::Translate(language, text)), ""});
        answer.language = language;
        const auto& header = parser_->get();
        Reply(answer, header.method_string(), header.target(), header.version(), "");
    }

    void OnBody(beast::error_code ec) {
        if (ec) return OnReadError(ec);
        const auto& request = parser_->get();
        // The client's wish, from its HTTP version and Connection header, counts only while no
        // stop is under way.
        keepAlive_ = request.keep_alive() && !server_.stopping;
        const std::string_view origin = FieldOf(http::field::origin);
        const bool allowed = !origin.empty() && server_.OriginAllowed(origin);
        // Only an OPTIONS request from an allowed origin that names the method it plans to use is
        // a CORS preflight. Any other OPTIONS goes to the service like the rest.
        if (request.method() == http::verb::options && allowed &&
            !FieldOf(http::field::access_control_request_method).empty())
            return Preflight(origin);
        const Exchange exchange{request.method_string(), request.target(), FieldOf(http::field::content_type),
                                request.body(), FieldOf(http::field::accept_language)};
        Answer answer;
        try {
            // Handle runs to its end here, before ReadHeader can replace the parser, so views into
            // the request hold throughout. It occupies one of the threads meanwhile.
            answer = server_.service.Handle(exchange);
        } catch (const std::exception&) {
            const rules::Language language = RequestLanguage(exchange.acceptLanguage);
            answer =
                Outcome({StatusServerError, "exception",
                         std::string(rules::Translate(language, rules::N_("the request could not be answered"))), ""});
            answer.language = language;
        }
        Reply(answer, request.method_string(), request.target(), request.version(), allowed ? origin : "");
    }

    // A missing field and an empty one both give an empty view. The view lasts until ReadHeader
    // makes the next parser.
    std::string_view FieldOf(http::field field) const {
        const auto& request = parser_->get();
        const auto found = request.find(field);
        return found == request.end() ? std::string_view{} : std::string_view(found->value());
    }

    void Preflight(std::string_view origin) {
        auto response =
            std::make_shared<http::response<http::string_body>>(http::status::no_content, parser_->get().version());
        response->set(http::field::access_control_allow_origin, origin);
        response->set(http::field::access_control_allow_methods, "GET, POST");
        // A browser asks before it sends a JSON content type to another origin, so Content-Type
        // has to be allowed by name.
        response->set(http::field::access_control_allow_headers, "Content-Type");
        response->set(http::field::vary, "Origin");
        Send(std::move(response), StatusNoContent);
    }

    void Reply(const Answer& answer, std::string_view method, std::string_view target, unsigned version,
               std::string_view origin) {
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status),
                                                                            version ? version : 11);
        response->set(http::field::content_type, FhirJson);
        response->set(http::field::content_language, rules::LanguageBcp47(answer.language));
        response->set("X-Request-Id", id_);
        // The texts follow the request's Accept-Language: a cache keeps one answer per language.
        response->set(http::field::vary, origin.empty() ? "Accept-Language" : "Origin, Accept-Language");
        // An empty origin stands for none or one not allowed. Without this header a browser
        // withholds the answer from the page that asked.
        if (!origin.empty()) response->set(http::field::access_control_allow_origin, origin);
        // HTTP requires a 405 to list the methods that are allowed.
        if (answer.status == StatusMethodNotAllowed) response->set(http::field::allow, "GET, POST");
        response->body() = WriteJson(answer.resource);
        method_ = std::string(method);
        target_ = std::string(target);
        Send(std::move(response), answer.status);
    }

    void Send(std::shared_ptr<http::response<http::string_body>> response, int status) {
        response->keep_alive(keepAlive_);
        // Sets Content-Length from the body, so the body must be complete before Send is called.
        response->prepare_payload();
        // Preflight does not set these two, so they come from the request. They are cleared after
        // logging, or the next preflight on this connection would be logged with old values.
        if (method_.empty()) method_ = std::string(parser_->get().method_string());
        if (target_.empty()) target_ = std::string(parser_->get().target());
        server_.log.Write(id_, method_, target_, status, Clock::now() - started_);
        method_.clear();
        target_.clear();
        stream_.expires_after(ReadTimeout);
        // async_write keeps only a reference to the response, so the handler holds the shared
        // pointer until the write is over.
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
            if (ec || !self->keepAlive_) return self->Close();
            self->ReadHeader();
        });
    }

    // At a stop: a connection waiting for its next request closes now; one in
    // the middle of a request finishes it.
    void CloseIfIdle() {
        // busy_ covers the time from a complete header to the next ReadHeader; the buffer and the
        // parser show a header that has partly arrived. The parser is still empty if the stop
        // comes before the first ReadHeader.
        if (!busy_ && buffer_.size() == 0 && !(parser_ && parser_->got_some())) Close();
    }

    // After the answer, the rest of what the client sends is read and dropped
    // for a moment before the socket closes: closing with unread data resets
    // the connection, and the client could lose the answer, a 413 above all.
    void LingeringClose() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(LingerTime);
        Drain();
    }

    void Drain() {
        stream_.async_read_some(net::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            self->Drain();
        });
    }

    // Errors are ignored, so a second call on a closed socket does no harm. A pending read ends
    // with operation_aborted, and its handler comes here again.
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    Server::State& server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool busy_ = false;
    bool keepAlive_ = true;
    Clock::time_point started_{};
    std::string id_;
    std::string method_;
    std::string target_;
    std::array<char, 4096> discard_{};
};

}  // namespace

// One accept is pending at a time, and its handler starts the next. Each new socket gets its own
// strand, which then serialises that connection's handlers.
void Server::State::Accept() {
    acceptor->async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        // Stop has closed the listener; returning without another accept ends the chain.
        if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: try again after a pause rather than at once.
            acceptPause->expires_after(AcceptPause);
            acceptPause->async_wait([this](beast::error_code waited) {
                // The wait may have finished just before Stop cancelled it, in which case it
                // reports no error, so the acceptor is checked too.
                if (!waited && acceptor->is_open()) Accept();
            });
            return;
        }
        // The Session constructor has raised the count by the time the next accept is handled, so
        // at most ConnectionLimit sessions are open at once.
        if (open.load() >= ConnectionLimit)
            Reject(std::move(socket));
        else
            std::make_shared<Session>(std::move(socket), *this)->Start();
        Accept();
    });
}

namespace {

// A connection refused beyond the limit: its 503, then what the client sent
// read and dropped until it closes or LingerTime passes.
struct Rejection : std::enable_shared_from_this<Rejection> {
    explicit Rejection(tcp::socket socket)
        : stream(std::move(socket)), response(http::status::service_unavailable, 11) {}

    void Send() {
        stream.expires_after(ReadTimeout);
        http::async_write(stream, response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            beast::error_code ignored;
            self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (ec) return self->stream.socket().close(ignored);
            // Set once and not in Drain, so it limits the whole draining: a client that keeps
            // sending cannot extend it.
            self->stream.expires_after(LingerTime);
            self->Drain();
        });
    }

    void Drain() {
        stream.async_read_some(net::buffer(discard), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) return self->Drain();
            beast::error_code ignored;
            self->stream.socket().close(ignored);
        });
    }

    beast::tcp_stream stream;
    http::response<http::string_body> response;
    std::array<char, 4096> discard{};
};

}  // namespace

// Beyond the connection limit: 503 and closed.
void Server::State::Reject(tcp::socket socket) {
    auto rejection = std::make_shared<Rejection>(std::move(socket));
    rejection->response.set(http::field::content_type, FhirJson);
    rejection->response.keep_alive(false);
    // No header has been read at this point, so the client's language is unknown and the text
    // stays English. The log line has "-" for the method for the same reason.
    rejection->response.body() =
        WriteJson(Outcome({StatusUnavailable, "transient", "too many open connections", ""}).resource);
    rejection->response.prepare_payload();
    log.Write(log.NextId(), "-", "", StatusUnavailable, Clock::duration{});
    rejection->Send();
}

void Server::State::Stop() {
    // Only the first call goes on; the flag is already set for the others.
    if (stopping.exchange(true)) return;
    log.Note("stopping: no new connections; finishing the requests in flight");
    beast::error_code ignored;
    acceptor->close(ignored);
    // Otherwise a pause after a failed accept would remain as pending work for the io_context.
    acceptPause->cancel();
    grace.emplace(control, StopGrace);
    grace->async_wait([this](beast::error_code ec) {
        if (ec) return;
        log.Note("stopping: requests still open after the grace period");
        io.stop();
    });
    // The closers are copied and called without the lock. One of them may end up holding a
    // session's last reference, and that session's destructor takes the same mutex, which would
    // deadlock.
    std::vector<std::function<void()>> closers;
    {
        std::lock_guard lock(sessionsMutex);
        for (const auto& [session, close] : closeIfIdle) closers.push_back(close);
    }
    for (const auto& close : closers) close();
    // With no session open, no destructor would cancel the grace timer, and Run would wait the
    // full period for nothing.
    SessionEnded();
}

void Server::State::SessionEnded() {
    if (finished || !stopping || open.load() > 0) return;
    // Sessions end on any thread, but the timer belongs to the control strand. If the last one
    // ends while Stop is still running there, this runs after it and finds the timer set.
    // Cancelling it removes the work that keeps Run from returning.
    net::post(control, [this] {
        if (grace) grace->cancel();
    });
}

// Opens, binds and listens at once and throws when a step fails, for example on a port in use.
// Clients that connect before Run wait in the system's queue.
Server::Server(const Service& service, ServerSettings settings)
    : state_(std::make_unique<State>(service, std::move(settings))) {
    const tcp::endpoint endpoint(net::ip::make_address(state_->settings.host), state_->settings.port);
    state_->acceptor.emplace(state_->control);
    state_->acceptPause.emplace(state_->control);
    state_->acceptor->open(endpoint.protocol());
    // Must come before bind. It allows a restart on the same port while old connections are still
    // in TIME_WAIT.
    state_->acceptor->set_option(net::socket_base::reuse_address(true));
    state_->acceptor->bind(endpoint);
    state_->acceptor->listen(net::socket_base::max_listen_connections);
    // Before anyone learns the address: a stop asked for at once is a stop.
    state_->signals.emplace(state_->control, SIGTERM, SIGINT);
}

// Defaulted here because the unique_ptr needs the complete State to delete it.
Server::~Server() = default;

std::string Server::Address() const {
    // Asks the socket and not the settings, so a port chosen by the system is the one reported.
    const tcp::endpoint endpoint = state_->acceptor->local_endpoint();
    const std::string host = endpoint.address().to_string();
    return "http://" + (endpoint.address().is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(endpoint.port()) +
           "/";
}

void Server::Run() {
    State& state = *state_;
    state.signals->async_wait([&state](beast::error_code ec, int) {
        if (!ec) state.Stop();
    });
    // Gives the io_context work before a thread enters run, which returns at once when there is
    // none.
    state.Accept();
    std::vector<std::thread> threads;
    // The calling thread is one of the workers, so the count starts at 1: with threads set to 4,
    // three are started here.
    for (int k = 1; k < state.settings.threads; ++k) threads.emplace_back([&state] { state.io.run(); });
    state.io.run();
    for (std::thread& thread : threads) thread.join();
    // Set only after the joins, when no handler can be running any more.
    state.finished = true;
}

}  // namespace vemra::fhir
