// What the handler files of the web app share: the app's parts, one request as a page handler sees
// it (its language's texts, ways to answer), and the routes each area installs.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/Html.h"
#include "server/Http.h"
#include "server/Mailer.h"
#include "server/Metrics.h"
#include "server/Passwords.h"
#include "server/Proofs.h"
#include "server/ScoreService.h"
#include "server/Store.h"
#include "server/Texts.h"
#include "server/Views.h"

struct ServerSettings;

struct WebContext {
    Store& store;
    const ServerSettings& settings;
    Mailer* mailer;  // may be null (tests without mail)
    const PasswordHasher& hasher;
    PasswordThrottle& throttle;
    ScoreService& scores;
    std::function<int64_t()> now;  // Unix seconds
    Metrics& metrics;
    ProofService& proofs;

    void mailQueued() const
    {
        if (mailer) mailer->poke();
    }
};

// The texts of the language a request asks for: ?lang=de|en (remembered in a cookie that is set
// on `res`), else that cookie, else the browser's first language; English unless German.
const Texts& pageTexts(const http::Request& req, http::Response& res);

// Security headers and a whole page around `body`, its forms with their token.
void sendPage(const http::Request& req, http::Response& res, const Texts& t, int status, std::string_view title,
              const html::Html& body, bool httpsSite);

// One request to a page.
class Call {
public:
    Call(const http::Request& request, http::Response& response, const Texts& texts, bool httpsSite = false)
        : req(request), res(response), t(texts), https(httpsSite)
    {
    }

    template <class View>
    void show(int status, std::string_view title, const View& view)
    {
        sendPage(req, res, t, status, title, views::render(t, view), https);
    }
    void message(int status, std::string_view title, std::string_view heading, std::string_view text)
    {
        show(status, title, views::Message{std::string(heading), std::string(text)});
    }
    void redirect(const std::string& location, int status = 303);
    void note(std::string text) { res.note = std::move(text); }
    std::string param(std::string_view name) const { return req.param(name); }

    const http::Request& req;
    http::Response& res;
    const Texts& t;
    bool https;  // the site is served over HTTPS: its cookies are Secure
};

class WebRoutes {
public:
    using PageHandler = std::function<void(Call&)>;
    WebRoutes(http::Router& router, const WebContext& context) : ctx(context), router_(router) {}

    // A page: the handler sees the request's texts.
    void get(const std::string& path, PageHandler handler) { page("GET", path, std::move(handler)); }
    void post(const std::string& path, PageHandler handler) { page("POST", path, std::move(handler)); }
    void page(const std::string& method, const std::string& path, PageHandler handler);
    // Anything else (the game's score request): the plain request and response.
    void raw(const std::string& method, const std::string& path, http::Handler handler)
    {
        router_.add(method, path, std::move(handler));
    }

    const WebContext& ctx;

private:
    http::Router& router_;
};

// The areas, one handler file each.
void installScoreRoutes(WebRoutes& routes);      // the game's score request
void installAccountRoutes(WebRoutes& routes);    // signing up, the member page, signing in and out
void installPasswordRoutes(WebRoutes& routes);   // a new password by mail
void installMemberAccountRoutes(WebRoutes& routes);  // the member's account page, address links
void installSendGameRoutes(WebRoutes& routes);   // sending the game to a friend
void installStandingsRoutes(WebRoutes& routes);  // the standings
void installGamePageRoutes(WebRoutes& routes);   // the game's buttons, the web-library and version pages
void installPlayRoutes(WebRoutes& routes);       // the game in the browser, when a web root is served
void installReplayRoutes(WebRoutes& routes);     // recorded games: their proof and their download

// Whether a posted form came from this site's own pages, as the browser says: Sec-Fetch-Site
// same-origin, or else an Origin that is this server's (as `baseUrl` or as the Host it was asked
// by). Clients that send neither (the tests, scripts) pass; browsers send them.
bool isSameSiteForm(const http::Request& req, const std::string& baseUrl);
// The double-submit token against forged forms: every page shown with a form that posts gets a
// hidden field with the token of the visitor's form cookie (set here when he has none yet), and
// every form route (post()) wants that field equal to the cookie. raw() routes are not checked:
// they are what the game program posts with bytes of its own.
std::string withFormTokens(std::string page, const http::Request& req, http::Response& res, bool httpsSite);
bool carriesFormToken(const http::Request& req);

// Shared by the account and password pages.
// A session for the member in a cookie on `res`; the member a request's cookie signs in.
void startSession(const WebContext& ctx, http::Response& res, int64_t memberId);
std::optional<Member> signedInMember(const WebContext& ctx, const http::Request& req);
void endSession(const WebContext& ctx, const http::Request& req, http::Response& res);
// A mail with a link that proves `recipient` is `member`'s (his own address, or the one he
// changes to); false when a cap held it back.
bool mailAddressLink(const WebContext& ctx, Call& c, const Member& member, const std::string& recipient);
// Tells the owner of an address that someone tried to take it, with the password page's link.
void mailAddressTaken(const WebContext& ctx, Call& c, const Member& owner);
// A password as the game sends it: at most 16 single-byte characters. On the web it arrives as
// UTF-8 and must then be made of characters the game can type (printable Latin-1).
bool isValidPassword(const std::string& utf8);
// A value typed into the game reaches us as Latin-1 bytes; one typed into a web form as UTF-8.
std::string fromGameOrWeb(const std::string& bytes);
