// Requests, responses and the router.
#include "server/Http.h"

namespace http {
namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first match wins when a name repeats. The pointer leads into fields and holds only until
// they change.
const std::string* findField(const Fields& fields, std::string_view name, bool anyCase)
{
    for (const auto& [key, value] : fields)
        if (anyCase ? equalsIgnoreCase(key, name) : key == name) return &value;
    return nullptr;
}
}  // namespace

// Folds A to Z only, whatever the locale; other bytes must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Malformed escapes stay as they are: "100%" and "%zz" come out unchanged. The output is not
// decoded again, so "%2541" gives "%41", and "%2B" gives a plus even when plusIsSpace is set.
std::string urlDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

// Splits before decoding, so an escaped %26 or %3D stays inside its name or value. Empty pairs are
// skipped, while order and repeats are kept: "a=1&&b" gives a with 1, then b with an empty value.
Fields parseUrlEncoded(std::string_view text)
{
    Fields fields;
    size_t p = 0;
    while (p <= text.size()) {
        size_t end = text.find('&', p);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(p, end - p);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                fields.emplace_back(urlDecode(pair, true), "");
            else
                fields.emplace_back(urlDecode(pair.substr(0, eq), true), urlDecode(pair.substr(eq + 1), true));
        }
        p = end + 1;
    }
    return fields;
}

std::string Request::param(std::string_view name) const
{
    const std::string* v = findField(params, name, false);
    return v ? *v : std::string();
}

bool Request::has(std::string_view name) const { return findField(params, name, false) != nullptr; }

std::string Request::header(std::string_view name) const
{
    const std::string* v = findField(headers, name, true);
    return v ? *v : std::string();
}

// Names match case-sensitively, the first match wins and the value is returned undecoded. In "a=1;
// b=2" the first pair ends at 3, p moves to 4 and then past the space to 5, where "b=2" begins.
std::string Request::cookie(std::string_view name) const
{
    const std::string all = header("Cookie");
    size_t p = 0;
    while (p < all.size()) {
        while (p < all.size() && (all[p] == ' ' || all[p] == ';')) ++p;
        const size_t end = all.find(';', p);
        const std::string_view pair =
            std::string_view(all).substr(p, end == std::string::npos ? std::string::npos : end - p);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
        if (end == std::string::npos) break;
        p = end + 1;
    }
    return "";
}

void Response::setHeader(const std::string& name, const std::string& value)
{
    // Earlier fields of this name go whatever their case, so exactly one remains.
    std::erase_if(headers, [&](const auto& h) { return equalsIgnoreCase(h.first, name); });
    headers.emplace_back(name, value);
}

std::string Response::header(std::string_view name) const
{
    const std::string* v = findField(headers, name, true);
    return v ? *v : std::string();
}

void Router::add(const std::string& method, const std::string& path, Handler handler)
{
    routes_.push_back({method, path, std::move(handler)});
}

void Router::route(Request& request, Response& response) const
{
    // HEAD uses the GET routes; request.method itself is unchanged, so a handler can still tell
    // them apart.
    const std::string_view method = request.method == "HEAD" ? std::string_view("GET") : request.method;
    for (const auto& r : routes_) {
        if (r.method == method && r.path == request.path) {
            request.route = r.path;
            r.handler(request, response);
            return;
        }
    }
    // A known path asked for with another method ends here too.
    response.status = 404;
    if (errorPage_) errorPage_(request, response);
}

// With two layers, step(0) calls the first, its next() the second, and that one's next() calls
// last. A layer that does not call next() ends the chain there. next() refers to the local step,
// so it must not be called after run returns.
Response Router::run(Request& request, const std::function<void(Request&, Response&)>& last) const
{
    if (request.client.empty()) request.client = request.peer;
    Response response;
    // Each layer's next() runs the layers after it, the last one `last`.
    std::function<void(size_t)> step = [&](size_t i) {
        if (i == middleware_.size()) return last(request, response);
        middleware_[i](request, response, [&step, i] { step(i + 1); });
    };
    step(0);
    return response;
}

Response Router::dispatch(Request request) const
{
    return run(request, [this](Request& req, Response& res) { route(req, res); });
}

// An error answer passes through the same layers as a routed request, but no handler is looked up.
// The status is set before errorPage_ runs, so the page can read it.
Response Router::fail(Request request, int status) const
{
    return run(request, [this, status](Request& req, Response& res) {
        res.status = status;
        if (errorPage_) errorPage_(req, res);
    });
}

}  // namespace http
