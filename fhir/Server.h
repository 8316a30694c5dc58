// The HTTP/1.1 server of the FHIR service, on Boost.Beast: keep-alive,
// limits on headers, bodies, time and connections, one log line a request,
// and a stop that lets the requests in flight finish.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vemra::fhir {

class Service;

inline constexpr std::size_t HeaderLimit = 16 * 1024;
inline constexpr std::chrono::seconds ReadTimeout{10};
inline constexpr std::chrono::seconds StopGrace{5};
inline constexpr int ConnectionLimit = 1000;

struct ServerSettings {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;
    int threads = 1;
    std::vector<std::string> allowedOrigins;  // answered cross-origin; none by default
};

class Server {
public:
    // Binds and listens; throws std::system_error when it cannot.
    Server(const Service& service, ServerSettings settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // "http://HOST:PORT/" with the port bound.
    std::string Address() const;
    // Serves until SIGTERM or SIGINT, then lets the requests in flight finish
    // for at most StopGrace.
    void Run();

    // What the connections share; defined with them.
    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vemra::fhir
