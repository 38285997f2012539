// The one place the HTTP library is used: it reads requests, hands them to the router as our own
// values and writes the router's answers back. Connections cost no thread: one thread does all
// the reading and writing, a pool of workers runs the handlers (a password hash never holds up
// another connection).
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "server/Http.h"
#include "server/Network.h"

struct HttpLimits {
    size_t maxBodyBytes = 16 * 1024;
    int requestSeconds = 10;        // the whole head and body of a request, from its first byte
    int idleSeconds = 5;            // a connection without a byte either way (keep-alive, a stalled reader)
    size_t perAddress = 16;         // connections from one address at once (requests behind a proxy)
    size_t connections = 4096;      // connections in all
    size_t workers = 4;             // handlers running at once
    AddressRanges trustedProxies;   // their X-Forwarded-For names the client; exempt from perAddress
    // One path that takes larger bodies than maxBodyBytes (recorded games); none when empty.
    std::string largeBodyPath;
    size_t largeBodyBytes = 0;
    size_t bodyLimitFor(const char* path) const
    {
        return !largeBodyPath.empty() && path != nullptr && largeBodyPath == path ? largeBodyBytes : maxBodyBytes;
    }
};

class HttpServer {
public:
    HttpServer(const http::Router& router, HttpLimits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port (0: any free port); the port, or 0 with `error` set.
    int bind(const std::string& host, int port, std::string& error);
    // Serves on the calling thread until stop(); requests in flight are finished first.
    void serve();
    // From any thread, also before serve() has started.
    void stop();
    // Connections open right now.
    size_t openConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
