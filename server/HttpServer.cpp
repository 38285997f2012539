// The router on cpp-httplib: every method and path reaches our router; what the library refuses
// itself (too large, malformed) gets our error page through the same middleware.
#include "server/HttpServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
http::Request toRequest(const httplib::Request& in)
{
    http::Request out;
    out.method = in.method;
    out.path = in.path;
    const size_t q = in.target.find('?');
    if (q != std::string::npos) out.params = http::parseUrlEncoded(std::string_view(in.target).substr(q + 1));
    for (const auto& [name, value] : in.headers) out.headers.emplace_back(name, value);
    if (http::equalsIgnoreCase(in.get_header_value("Content-Type").substr(0, 33), "application/x-www-form-urlencoded")) {
        auto form = http::parseUrlEncoded(in.body);
        out.params.insert(out.params.end(), form.begin(), form.end());
    }
    out.peer = in.remote_addr;
    out.body = in.body;
    return out;
}

void fromResponse(const http::Response& in, httplib::Response& out)
{
    out.status = in.status;
    for (const auto& [name, value] : in.headers) out.headers.emplace(name, value);
    out.set_content(in.body, in.contentType);
}

// Set on the thread that routed a request, so the library's error handler leaves its answer be.
thread_local bool routed = false;
}  // namespace

struct HttpServer::Impl {
    const http::Router& router;
    httplib::Server server;
    std::atomic<bool> serving{false};
    std::atomic<bool> stopRequested{false};
};

HttpServer::HttpServer(const http::Router& router, HttpLimits limits) : impl_(new Impl{router, {}, {}, {}})
{
    httplib::Server& s = impl_->server;
    const size_t threads = limits.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    s.set_payload_max_length(limits.maxBodyBytes);
    s.set_read_timeout(limits.readTimeoutSeconds, 0);
    s.set_write_timeout(limits.writeTimeoutSeconds, 0);
    s.set_keep_alive_timeout(5);
    s.set_keep_alive_max_count(20);

    const http::Router& r = router;
    const auto handler = [&r](const httplib::Request& req, httplib::Response& res) {
        routed = true;
        fromResponse(r.dispatch(toRequest(req)), res);
    };
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Delete(".*", handler);
    s.Options(".*", handler);
    s.Patch(".*", handler);
    s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        routed = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([&r](const httplib::Request& req, httplib::Response& res) {
        if (routed) {
            routed = false;
            return;
        }
        const int status = res.status;
        res = httplib::Response{};
        fromResponse(r.fail(toRequest(req), status), res);
    });
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind(const std::string& host, int port, std::string& error)
{
    if (port == 0) {
        const int bound = impl_->server.bind_to_any_port(host);
        if (bound <= 0) return error = "cannot listen on " + host, 0;
        return bound;
    }
    if (!impl_->server.bind_to_port(host, port))
        return error = "cannot listen on " + host + ":" + std::to_string(port), 0;
    return port;
}

void HttpServer::serve()
{
    impl_->serving = true;
    if (!impl_->stopRequested) impl_->server.listen_after_bind();
    impl_->serving = false;
}

void HttpServer::stop()
{
    impl_->stopRequested = true;
    // A stop that comes before the accept loop runs would be lost: wait for it to start.
    while (impl_->serving && !impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->server.stop();
}
