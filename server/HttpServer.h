// The one place the HTTP library is used: it reads requests, hands them to the router as our own
// values and writes the router's answers back.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "server/Http.h"

struct HttpLimits {
    size_t maxBodyBytes = 16 * 1024;
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 5;
    size_t threads = 4;  // handlers running at once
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
