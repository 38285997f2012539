// The server's own view of HTTP: a request and a response as plain values, and a router from
// method and path to a handler, wrapped by middleware. The library that speaks the protocol is
// bound to it by one adapter (HttpServer); handlers never see that library.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string path;    // decoded, without the query
    Fields params;       // the query's and an urlencoded body's fields, in that order
    Fields headers;      // names as sent; look them up with header()
    std::string peer;    // the connection's address
    std::string client;  // the address the limits and the log use (the peer unless a proxy says)
    std::string body;
    std::string route;   // the pattern that matched, once routed ("" when none did)

    // The first value of a field, "" when absent.
    std::string param(std::string_view name) const;
    bool has(std::string_view name) const;
    // The first header of that name, any case; "" when absent.
    std::string header(std::string_view name) const;
    // The value of a cookie from the Cookie header, "" when absent.
    std::string cookie(std::string_view name) const;
};

struct Response {
    int status = 200;
    Fields headers;  // sent in this order; a name may repeat (Set-Cookie)
    std::string body;
    std::string contentType;
    std::string note;  // for the log line only, never sent

    // Replaces every header of that name.
    void setHeader(const std::string& name, const std::string& value);
    void addHeader(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
    std::string header(std::string_view name) const;
    void setContent(std::string content, std::string type)
    {
        body = std::move(content);
        contentType = std::move(type);
    }
};

using Handler = std::function<void(const Request&, Response&)>;
using Next = std::function<void()>;
// Runs around everything after it; answers by itself or calls next().
using Middleware = std::function<void(Request&, Response&, const Next& next)>;

class Router {
public:
    void get(const std::string& path, Handler handler) { add("GET", path, std::move(handler)); }
    void post(const std::string& path, Handler handler) { add("POST", path, std::move(handler)); }
    void add(const std::string& method, const std::string& path, Handler handler);
    // Middleware runs in the order added, the first outermost.
    void use(Middleware middleware) { middleware_.push_back(std::move(middleware)); }
    // What answers with the status already set on the response: a path no route has (404), and
    // what the adapter refuses before routing (fail). By default the bare status.
    void setErrorPage(Handler handler) { errorPage_ = std::move(handler); }

    // The whole answer to one request. HEAD is answered as GET (the adapter sends no body).
    Response dispatch(Request request) const;
    // The answer to a request the adapter refuses with `status` (too large, malformed), through
    // the same middleware.
    Response fail(Request request, int status) const;

private:
    struct Route {
        std::string method, path;
        Handler handler;
    };
    Response run(Request& request, const std::function<void(Request&, Response&)>& last) const;
    void route(Request& request, Response& response) const;
    std::vector<Route> routes_;
    std::vector<Middleware> middleware_;
    Handler errorPage_;
};

// "a=1&b=x+y%21" -> {{"a","1"},{"b","x y!"}}; malformed escapes stay as they are.
Fields parseUrlEncoded(std::string_view text);
std::string urlDecode(std::string_view text, bool plusIsSpace);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace http
