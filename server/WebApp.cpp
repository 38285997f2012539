// The middleware every request passes and the installing of the areas' routes. Handlers run on the
// HTTP layer's workers; everything they share lives in the store, so several processes can serve
// one PostgreSQL database.
#include "server/WebApp.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "server/Operations.h"
#include "server/Text.h"
#include "server/WebRoutes.h"

namespace {
constexpr const char* kLanguageCookie = "kruglauf_lang";

// The page for a status no handler answered with a page of its own (unknown path, too large, ...).
void errorPage(const http::Request& req, http::Response& res)
{
    // Runs with the status already set. Only 404 and 413 have texts of their own; any other code,
    // say 405, gets the general error text but keeps its number.
    const Texts& t = pageTexts(req, res);
    Call call(req, res, t);
    if (res.status == 404)
        call.message(404, t.notFound, t.notFound, t.noPageHere);
    else if (res.status == 413)
        call.message(413, t.tooLarge, t.tooLarge, t.tooLargeText);
    else
        call.message(res.status, t.error, t.error, t.errorText);
}
}  // namespace

// The choice falls from explicit to implied: the lang parameter, then the cookie kept from an
// earlier choice, then the browser's header, and English if none fits. An unknown lang value is
// ignored and never stored. A valid one writes to the response, so call this before the response
// is sent.
const Texts& pageTexts(const http::Request& req, http::Response& res)
{
    const std::string asked = req.param("lang");
    if (asked == "de" || asked == "en") {
        // Added rather than set, so that it can stand beside the form cookie withFormTokens may
        // add to the same response. The age is 365 days in seconds.
        res.addHeader("Set-Cookie", std::string(kLanguageCookie) + "=" + asked + "; Path=/; SameSite=Lax; Max-Age=31536000");
        return asked == "de" ? kGermanTexts : kEnglishTexts;
    }
    const std::string kept = req.cookie(kLanguageCookie);
    if (kept == "de") return kGermanTexts;
    if (kept == "en") return kEnglishTexts;
    const std::string accept = req.header("Accept-Language");
    // Only the first two letters count, as browsers list the preferred language first: "de-AT,en"
    // gives German, "en,de" English. Or-ing with 0x20 folds ASCII capitals, 'D' (0x44) becoming
    // 'd' (0x64), and the size test keeps both index reads in range.
    return accept.size() >= 2 && (accept[0] | 0x20) == 'd' && (accept[1] | 0x20) == 'e' ? kGermanTexts : kEnglishTexts;
}

void sendPage(const http::Request& req, http::Response& res, const Texts& t, int status, std::string_view title,
              const html::Html& body, bool httpsSite)
{
    // The language links of a page lead back to it where that is harmless without its query.
    static const char* const kPlainPages[] = {"/", "/signup", "/user/default.asp", "/user/account", "/getpass.asp",
                                              "/dll/"};
    bool plain = false;
    // The match is exact. On any other page, such as /reset with its token in the query, the
    // language links lead to "/".
    for (const char* p : kPlainPages) plain = plain || req.path == p;
    res.status = status;
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Referrer-Policy", "no-referrer");
    res.setHeader("X-Frame-Options", "DENY");
    res.setHeader("Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
                  "base-uri 'none'; frame-ancestors 'none'");
    // The tokens go in last, into the finished markup; this step may also add the form cookie and
    // a no-store header to the response.
    res.setContent(withFormTokens(views::page(t, std::string(title), body, plain ? req.path : "/"), req, res, httpsSite),
                   "text/html; charset=utf-8");
}

void Call::redirect(const std::string& location, int status)
{
    res.status = status;
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Referrer-Policy", "no-referrer");
    res.setHeader("X-Frame-Options", "DENY");
    res.setHeader("Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
                  "base-uri 'none'; frame-ancestors 'none'");
    res.setHeader("Location", location);
    res.setContent("", "text/plain");
}

void WebRoutes::page(const std::string& method, const std::string& path, PageHandler handler)
{
    const bool changesState = method == "POST";
    // The routes outlive this installer; the context they need does too.
    router_.add(method, path, [&context = ctx, changesState, handler = std::move(handler)](const http::Request& req,
                                                                                           http::Response& res) {
        // The prefix test on the configured base URL, not on the request, tells whether the site
        // is https, which decides if the form cookie is marked Secure.
        Call call(req, res, pageTexts(req, res), context.settings.baseUrl.rfind("https:", 0) == 0);
        // Both guards stand before the handler, so a refused POST changes nothing. GET routes skip
        // them and must therefore not rely on them for anything that changes state.
        if (changesState && !isSameSiteForm(req, context.settings.baseUrl)) {
            call.note("form from another site refused");
            return call.message(403, call.t.foreignFormTitle, call.t.foreignFormTitle, call.t.foreignFormText);
        }
        if (changesState && !carriesFormToken(req)) {
            call.note("form without its token refused");
            return call.message(403, call.t.formExpiredTitle, call.t.formExpiredTitle, call.t.formExpiredText);
        }
        handler(call);
    });
}

int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Members are initialised in the header's declaration order, whatever the order here. realClock_
// has to precede now_, which moves the argument away, and hasher_, limiter_ and scores_ read
// settings_. context_ comes last as it is built from the others. An injected clock counts seconds,
// so nowMs_ scales it: 1700 becomes 1700000.
WebApp::WebApp(Store& store, ServerSettings settings, Mailer* mailer, Log log, Clock now)
    : store_(store),
      settings_(std::move(settings)),
      mailer_(mailer),
      log_(std::move(log)),
      realClock_(!now),
      now_(now ? std::move(now) : Clock(unixNow)),
      nowMs_(realClock_ ? std::function<int64_t()>(unixNowMs) : std::function<int64_t()>([this] { return now_() * 1000; })),
      hasher_(settings_.hash),
      limiter_(settings_.ratePerMinute),
      sharedLimits_(settings_.sharedLimits.value_or(store_.pool().lease()->dialect() == Dialect::Postgres)),
      throttle_(store_, nowMs_),
      scores_(store_, hasher_, throttle_, settings_.scrambleKey, settings_.gameId, settings_.newestVersion, now_),
      proofs_(store_, now_),
      context_(std::make_unique<WebContext>(
          WebContext{store_, settings_, mailer_, hasher_, throttle_, scores_, now_, metrics_, proofs_}))
{
}

// Defined here because the header only forward-declares WebContext, and the unique_ptr needs the
// complete type to delete it.
WebApp::~WebApp() = default;

void WebApp::install(http::Router& router)
{
    router.use(countRequests(metrics_));

    // One line a request: the path only, as queries carry member names and passwords.
    router.use([this](http::Request& req, http::Response& res, const http::Next& next) {
        // The steady clock measures the duration, as a correction of the system time could make it
        // wrong or negative; the log line's timestamp takes the system clock.
        const auto start = std::chrono::steady_clock::now();
        const std::string id = requestIdFor(req, settings_.trustedProxies);
        // The id header and the log line follow the inner layers: the error handler may replace
        // the whole response, which would drop a header set earlier, and status, route and note
        // are final only now.
        next();
        res.setHeader("X-Request-Id", id);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        log_(formatRequestLog(settings_.logFormat, {std::chrono::system_clock::now(), id, req.client, req.method,
                                                    req.path, req.route, res.status, ms, res.note}));
    });

    router.use([](http::Request& req, http::Response& res, const http::Next& next) {
        try {
            next();
        } catch (const std::exception& e) {
            // Drops whatever the handler had half built, headers and cookies included. The note
            // must come after this, or it would be wiped too; the exception's text goes there for
            // the log, while the visitor sees only general wording.
            res = http::Response{};
            res.note = std::string("error: ") + e.what();
            const Texts& t = pageTexts(req, res);
            Call(req, res, t).message(500, t.serverErrorTitle, t.serverErrorHeading, t.serverErrorText);
        }
    });

    // Registered ahead of the limiter, so a request answered here takes no token.
    router.use(operationsPages(store_, metrics_, settings_.metricsAllow));

    router.use([this](http::Request& req, http::Response& res, const http::Next& next) {
        if (settings_.ratePerMinute <= 0) return next();
        // The game's page files come from memory and one load fetches about ten: counted, a
        // player could open the page six times a minute. The connection caps still hold.
        if (req.method == "GET" && (req.path == "/play" || req.path.rfind("/play/", 0) == 0)) return next();
        if (sharedLimits_) {
            // Wall-clock time, since processes sharing the store have no common start for a steady
            // clock. fetch_add returns the old count, so this process sweeps on its first request
            // and then on every thousandth.
            const int64_t nowMs = nowMs_();
            // Full buckets are the same as none: those not touched for a minute go.
            if (sharedSweep_.fetch_add(1) % 1000 == 0) store_.forgetRateBuckets(nowMs - 60000);
            if (store_.takeRateToken("request " + req.client, nowMs, settings_.ratePerMinute)) return next();
        } else {
            // Buckets in this process's memory can use the steady clock, which system time changes
            // don't disturb.
            const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
            if (limiter_.allow(req.client, nowMs)) return next();
        }
        // Reached only when no branch above passed the request on, so its route handler never
        // runs.
        res.note = "rate limited";
        res.setHeader("Retry-After", "60");
        const Texts& t = pageTexts(req, res);
        Call(req, res, t).message(429, t.tooManyRequests, t.tooManyRequests, t.waitAMinute);
    });

    router.setErrorPage(errorPage);

    // This installer is gone when install returns; the handlers keep a reference to the context,
    // so the app must outlive the router's use.
    WebRoutes routes(router, *context_);
    installScoreRoutes(routes);
    installAccountRoutes(routes);
    installPasswordRoutes(routes);
    installMemberAccountRoutes(routes);
    installSendGameRoutes(routes);
    installStandingsRoutes(routes);
    installGamePageRoutes(routes);
    installPlayRoutes(routes);
    installReplayRoutes(routes);
}
