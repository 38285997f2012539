// The web app of the server: every route (the score request, pages, redirects) on a router, with
// the middleware every request passes: one log line, an error page for a failure, the limit on
// requests per address. The HTTP library is bound to the router by HttpServer.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/ScoreForm.h"
#include "server/Http.h"
#include "server/Mailer.h"
#include "server/Network.h"
#include "server/Metrics.h"
#include "server/PasswordThrottle.h"
#include "server/Passwords.h"
#include "server/Proofs.h"
#include "server/RateLimiter.h"
#include "server/RequestLog.h"
#include "server/ScoreService.h"
#include "server/Store.h"

struct WebContext;

struct ServerSettings {
    ScrambleKey scrambleKey{};
    int32_t gameId = 28;
    int32_t newestVersion = 1;             // above 1: older programs are told to update
    bool acceptUnverified = false;         // true: unproven scores are ranked too (programs without proofs)
    int mailPerHour = 200;                 // every mail the server queues, all kinds together
    std::optional<int64_t> closingAt;      // scores registered from then on do not count
    std::string publisherUrl;              // where the publisher button leads
    std::string clientUrl;                 // where the game's own button leads, and the download
    std::string baseUrl;                   // this server as seen from outside, for links in mails
    int ratePerMinute = 60;                // per address; 0: no limit
    HashLimits hash;
    int64_t sessionSeconds = 24 * 3600;
    int64_t resetSeconds = 3600;
    size_t maxBodyBytes = 16 * 1024;
    size_t maxReplayBytes = 512 * 1024;  // a posted recording: four hours of frames
    int requestSeconds = 10;               // for a whole request head and body
    int idleSeconds = 5;                   // a kept-alive or stalled connection without a byte
    size_t connectionsPerAddress = 16;     // at once, from one address (behind a proxy: requests)
    size_t maxConnections = 4096;
    AddressRanges trustedProxies;          // whose X-Forwarded-For names the client
    std::string webRoot;                   // the built web page served at /play/; "" for none
    LogFormat logFormat = LogFormat::Text;
    AddressRanges metricsAllow;            // who may read /metrics besides loopback
    // Requests per address counted in the store, so that they hold across the processes of one
    // database; unset: on PostgreSQL, as only it can have several.
    std::optional<bool> sharedLimits;
    std::string addressKey;  // of the audit's address hashes; "" for the database's own
};

class WebApp {
public:
    using Clock = std::function<int64_t()>;          // Unix seconds
    using Log = std::function<void(const std::string&)>;

    WebApp(Store& store, ServerSettings settings, Mailer* mailer, Log log, Clock now = nullptr);
    ~WebApp();

    // Middleware, routes and the error page on `router`.
    void install(http::Router& router);

    const ServerSettings& settings() const { return settings_; }
    ScoreService& scores() { return scores_; }
    Metrics& metrics() { return metrics_; }

private:
    Store& store_;
    ServerSettings settings_;
    Mailer* mailer_;
    Log log_;
    bool realClock_;
    Clock now_;
    std::function<int64_t()> nowMs_;  // wall-clock milliseconds, for what processes share
    PasswordHasher hasher_;
    RateLimiter limiter_;
    bool sharedLimits_;  // the request limit kept in the store, for every process of it
    std::atomic<unsigned> sharedSweep_{0};
    PasswordThrottle throttle_;
    ScoreService scores_;
    Metrics metrics_;
    ProofService proofs_;
    std::unique_ptr<WebContext> context_;  // what the routes share; lives as long as they do
};

// The real clock in Unix seconds.
int64_t unixNow();
