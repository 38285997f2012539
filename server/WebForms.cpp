// The guards of the web forms: where a posted form came from, and the double-submit token that
// only this site's own pages can know.
#include <sodium.h>

#include <cctype>
#include <string_view>

#include "server/Passwords.h"
#include "server/WebRoutes.h"

namespace {
constexpr const char* kFormCookie = "kruglauf_form";
constexpr const char* kFormField = "form_token";

// "https://host:port" of a URL: its scheme and authority, without a path.
std::string originOf(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "";
    const size_t path = url.find('/', scheme + 3);
    return std::string(url.substr(0, path));
}

// As randomToken() makes them: anything else in the cookie is replaced, never echoed into a page.
bool wellFormedToken(std::string_view token)
{
    if (token.size() != 64) return false;
    for (char ch : token)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Whether a form's start tag, as the views write it, posts (the default method is GET).
bool posts(std::string_view startTag)
{
    const std::string tag = lowered(startTag);
    return tag.find("method=\"post\"") != std::string::npos || tag.find("method='post'") != std::string::npos ||
           tag.find("method=post") != std::string::npos;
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

bool carriesFormToken(const http::Request& req)
{
    const std::string cookie = req.cookie(kFormCookie);
    const std::string field = req.param(kFormField);
    if (!wellFormedToken(cookie) || field.size() != cookie.size()) return false;
    return sodium_memcmp(cookie.data(), field.data(), cookie.size()) == 0;
}

std::string withFormTokens(std::string page, const http::Request& req, http::Response& res, bool httpsSite)
{
    // Text in a page is escaped, so "<form" can only be the views' own markup.
    std::string token;
    const std::string lower = lowered(page);
    std::string out;
    size_t done = 0;
    for (size_t at = lower.find("<form"); at != std::string::npos; at = lower.find("<form", at + 1)) {
        const size_t end = lower.find('>', at);
        if (end == std::string::npos) break;
        if (!posts(std::string_view(page).substr(at, end - at))) continue;
        if (token.empty()) {
            token = req.cookie(kFormCookie);
            if (!wellFormedToken(token)) {
                token = randomToken();
                res.addHeader("Set-Cookie", std::string(kFormCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" +
                                                (httpsSite ? "; Secure" : ""));
            }
        }
        out.append(page, done, end + 1 - done);
        out += "<input type=\"hidden\" name=\"";
        out += kFormField;
        out += "\" value=\"" + token + "\">";
        done = end + 1;
    }
    if (done == 0) return page;
    // A page kept by a shared cache would hand one visitor's token to the next.
    res.setHeader("Cache-Control", "no-store");
    out.append(page, done, std::string::npos);
    return out;
}
