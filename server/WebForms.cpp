#include <string_view>

#include "server/WebRoutes.h"

namespace {
// "https://host:port" of a URL: its scheme and authority, without a path.
std::string originOf(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "";
    const size_t path = url.find('/', scheme + 3);
    return std::string(url.substr(0, path));
}
}  // namespace

bool isSameSiteForm(const http::Request& req, const std::string& baseUrl)
{
    // A browser that says where the request comes from is believed (a page cannot change it); the
    // pages' no-referrer policy makes such a browser send Origin "null" for our own forms.
    const std::string site = req.header("Sec-Fetch-Site");
    if (!site.empty()) return site == "same-origin" || site == "none";
    const std::string origin = req.header("Origin");
    if (origin.empty()) return true;
    const std::string host = req.header("Host");
    return origin == originOf(baseUrl) || (!host.empty() && (origin == "http://" + host || origin == "https://" + host));
}
