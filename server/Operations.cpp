// The operators' answers are plain text, never cached.
#include "server/Operations.h"

#include <chrono>

namespace {
void plain(http::Response& res, int status, std::string body, const char* type = "text/plain; charset=utf-8")
{
    res.status = status;
    res.setHeader("Cache-Control", "no-store");
    res.setContent(std::move(body), type);
}
// Built once, on first use; the result of parse() is not looked at because the text is a constant.
// IPv4 clients that arrive in mapped form match as well, since both are stored alike.
const AddressRanges& loopback()
{
    static const AddressRanges ranges = [] {
        AddressRanges r;
        std::string error;
        AddressRanges::parse("127.0.0.0/8,::1", r, error);
        return r;
    }();
    return ranges;
}
}  // namespace

// The route and status are read after next() because the inner handlers fill them in as they run.
// The metrics are held by reference and must outlive the returned function.
http::Middleware countRequests(Metrics& metrics)
{
    return [&metrics](http::Request& req, http::Response& res, const http::Next& next) {
        const auto start = std::chrono::steady_clock::now();
        next();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        metrics.request(req.route, req.method, res.status, seconds);
    };
}

// The store and metrics are captured by reference and must outlive the middleware, while the
// ranges are moved into it. A request answered here returns without calling next(), so nothing
// further in runs for it.
http::Middleware operationsPages(Store& store, const Metrics& metrics, AddressRanges metricsAllow)
{
    return [&store, &metrics, allow = std::move(metricsAllow)](http::Request& req, http::Response& res,
                                                               const http::Next& next) {
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (get && req.path == "/healthz") {
            // Without a route, countRequests would file the check under "unmatched".
            req.route = req.path;
            try {
                // An exception from taking the connection or from the query becomes a 503. Its
                // text goes into the note, while the caller reads a fixed sentence.
                auto c = store.pool().lease();
                c->exec("SELECT 1");
                plain(res, 200, "ok\n");
            } catch (const std::exception& e) {
                res.note = std::string("database: ") + e.what();
                plain(res, 503, "database unavailable\n");
            }
            return;
        }
        if (get && req.path == "/metrics") {
            // The client, not the peer: behind a trusted proxy every peer is the proxy.
            if (loopback().contains(req.client) || allow.contains(req.client)) {
                req.route = req.path;
                plain(res, 200, metrics.render(), Metrics::kContentType);
                return;
            }
            // No route is set and the request goes on, so the answer does not reveal that the page
            // exists for others.
            res.note = "metrics refused";
        }
        next();
    };
}

// Each function runs at scrape time, long after this call returns, so the server, store and mailer
// must live as long as the metrics are rendered. One that throws drops its own value from that
// scrape and leaves the others.
void watchServer(Metrics& m, const HttpServer& http, Store& store, const Mailer& mailer)
{
    m.gauge("kruglauf_connections_open", "Client connections open.",
            [&http] { return static_cast<double>(http.openConnections()); });
    m.gauge("kruglauf_db_pool_in_use", "Database connections in use by requests and the mailer.",
            [&store] { return static_cast<double>(store.pool().inUse()); });
    m.gauge("kruglauf_db_pool_idle", "Database connections open and ready.",
            [&store] { return static_cast<double>(store.pool().idle()); });
    // The counts are atomics, so the scrape reads them without the mailer's lock.
    const Mailer::Counts& counts = mailer.counts();
    m.counter("kruglauf_mails_queued_total", "Mails queued by this process.",
              [&counts] { return static_cast<double>(counts.queued); });
    m.counter("kruglauf_mails_sent_total", "Mails handed to the relay by this process.",
              [&counts] { return static_cast<double>(counts.sent); });
    m.counter("kruglauf_mails_failed_total", "Attempts to send a mail that failed (it is tried again later).",
              [&counts] { return static_cast<double>(counts.failed); });
    // Asked of the store at each scrape, unlike the three counters above, which start at zero with
    // the process.
    m.gauge("kruglauf_mail_outbox_unsent", "Mails in the outbox not sent yet, by every process.",
            [&store] { return static_cast<double>(store.pendingMailCount()); });
}
