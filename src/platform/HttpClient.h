// One blocking HTTP request as value structs; failures as a number and a text.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Failure numbers follow the web library numbering the online code was designed around, so that no
// failure can read as the success statuses 0 or 1 of the score server.
namespace HttpError {
constexpr int None = 0;
constexpr int OtherBase = 12000;        // 12000 + the backend's own error code
constexpr int Timeout = 12002;
constexpr int NameNotResolved = 12007;
constexpr int CannotConnect = 12029;
constexpr int InvalidResponse = 12152;  // an exchange without a usable HTTP status
}  // namespace HttpError

class HttpClient {
public:
    struct Request {
        std::string method = "GET";
        // "name" or "name:port" (port 80 when absent); "https://name[:port]" for TLS (port 443).
        std::string host;
        std::string path = "/";            // path and query, already escaped
        std::vector<std::string> headers;  // "Name: value", without line end
        std::string body;
        std::size_t maxReplyBytes = 16383;  // the reply body is cut after this many bytes
        // When set (from another thread) the exchange is given up soon after; may be null.
        const std::atomic<bool>* cancel = nullptr;
        long timeoutMs = 0;  // the whole exchange at most this long; 0: the backend's own bound
    };
    struct Response {
        int error = HttpError::None;  // None when an HTTP exchange completed (whatever its status)
        std::string errorText;        // set when error != None
        int httpStatus = 0;           // e.g. 200, 404; meaningful when error == None
        std::string body;             // at most maxReplyBytes
    };

    virtual ~HttpClient() = default;
    // Blocks until the exchange is over or has failed; bounded by the backend's timeouts.
    virtual Response send(const Request& request) = 0;
    // Opens a connection to `host` and closes it again, sending nothing, within `timeoutMs`: an
    // early answer to whether the host can be reached at all. A backend that cannot tell says yes.
    virtual Response reach(const std::string& host, long timeoutMs) { return {}; }
};
