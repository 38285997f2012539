// HttpClient over a blocking libcurl easy handle, with bounded timeouts.
#pragma once
#include <memory>
#include <string>

#include "platform/HttpClient.h"

class CurlHttpClient : public HttpClient {
public:
    struct Timeouts {
        long connectMs = 10000;  // resolving and connecting
        long totalMs = 30000;    // the whole exchange
    };

    CurlHttpClient();
    explicit CurlHttpClient(Timeouts timeouts);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // False when libcurl could not give us a handle; send() then fails every request.
    bool usable() const { return handle_ != nullptr; }
    const Timeouts& timeouts() const { return timeouts_; }
    Response send(const Request& request) override;
    Response reach(const std::string& host, long timeoutMs) override;

    // A libcurl error code as one of our failure numbers (never 0 or 1).
    static int failureNumber(int curlCode);

private:
    void* handle_ = nullptr;  // CURL*
    Timeouts timeouts_;
};

// The backend the entry point installs; null when libcurl cannot be started (the program is then
// offline).
std::unique_ptr<HttpClient> createCurlHttpClient();

// "libcurl <version>" as built, with the loaded library's version where it differs.
std::string curlLibraryVersion();
