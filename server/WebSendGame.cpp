// Sending the game to a friend. The game opens a page that shows who sends to whom; only its
// form's POST queues the mail. An address gets at most one such mail a day from all senders
// together, a sender sends at most ten a day, the server at most its hourly share of mail, and
// nobody on the do-not-mail list gets any.
#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
constexpr int64_t kSendsPerSenderAndDay = 10;

struct Addresses {
    std::string from, to;
};

// The two addresses of the request, or the page that refuses them.
std::optional<Addresses> addresses(Call& c)
{
    Addresses a{normalizeEmail(fromGameOrWeb(c.param("from"))), normalizeEmail(fromGameOrWeb(c.param("to")))};
    views::GameNotSent refused;
    if (!isValidEmail(a.from)) refused.errors.push_back(c.t.ownAddressInvalid.str());
    if (!isValidEmail(a.to)) refused.errors.push_back(c.t.friendAddressInvalid.str());
    if (refused.errors.empty() && a.from == a.to) refused.errors.push_back(c.t.friendIsYou.str());
    if (refused.errors.empty()) return a;
    c.note("send refused");
    c.show(400, c.t.sendTitle, refused);
    return std::nullopt;
}

void confirm(Call& c)
{
    const auto a = addresses(c);
    if (!a) return;
    c.res.setHeader("Cache-Control", "no-store");
    c.show(200, c.t.sendTitle, views::SendConfirm{a->from, a->to, maskEmail(a->to), c.param("computerid"), c.param("gameid")});
}

void notSent(Call& c, const Text& why, const char* note)
{
    c.note(note);
    c.show(200, c.t.sendTitle, views::GameNotSent{{why.str()}});
}

void send(const WebContext& ctx, Call& c)
{
    const auto a = addresses(c);
    if (!a) return;
    const int64_t now = ctx.now(), day = now / 86400;
    if (ctx.store.isDoNotMail(addressKey(a->to))) return notSent(c, c.t.friendAskedNoMail, "send: friend on the do-not-mail list");
    if (ctx.store.gameSendsTo(a->to, day) > 0) {
        c.note("send: friend had the game today");
        c.show(200, c.t.sendTitle, views::GameSent{maskEmail(a->to), true});
        return;
    }
    if (ctx.store.gameSendsBy(a->from, day) >= kSendsPerSenderAndDay)
        return notSent(c, c.t.senderCapReached, "send: sender's daily cap");
    if (ctx.store.mailsSince(now - 3600) >= ctx.settings.mailPerHour)
        return notSent(c, c.t.serverCapReached, "send: the server's hourly mail cap");
    if (!ctx.store.recordGameSend(a->from, a->to, day, now)) {
        c.note("send: friend had the game today");
        c.show(200, c.t.sendTitle, views::GameSent{maskEmail(a->to), true});
        return;
    }
    const std::string play = ctx.settings.webRoot.empty() ? std::string()
                                                          : fillIn(c.t.gameMailPlay, {{"base", ctx.settings.baseUrl}});
    const std::string body = fillIn(c.t.gameMailBody, {{"from", a->from},
                                                       {"client", ctx.settings.clientUrl},
                                                       {"base", ctx.settings.baseUrl},
                                                       {"play", play},
                                                       {"stop", kDoNotMailSlot}});
    const int64_t id = ctx.store.queueMail("game", a->to, fillIn(c.t.gameMailSubject, {{"from", a->from}}), body, now);
    ctx.mailQueued();
    c.note("game mail " + std::to_string(id) + " queued");
    c.show(200, c.t.sendTitle, views::GameSent{maskEmail(a->to), false});
}

void doNotMail(const WebContext& ctx, Call& c)
{
    c.res.setHeader("Cache-Control", "no-store");
    const std::string token = c.param("token");
    if (token.empty() || !ctx.store.takeDoNotMailLink(tokenHash(token), ctx.now()))
        return c.message(404, c.t.doNotMailTitle, c.t.linkExpired, c.t.noPageHere);
    c.note("an address joined the do-not-mail list");
    c.message(200, c.t.doNotMailTitle, c.t.doNotMailDone, c.t.doNotMailDoneText);
}
}  // namespace

void installSendGameRoutes(WebRoutes& routes)
{
    const WebContext& ctx = routes.ctx;
    routes.get("/sendgamefromgame.asp", [](Call& c) { confirm(c); });
    routes.post("/sendgamefromgame.asp", [&ctx](Call& c) { send(ctx, c); });
    // A link in a mail is opened by mail scanners too: it only asks, the POST acts.
    routes.get("/do-not-mail", [](Call& c) {
        c.res.setHeader("Cache-Control", "no-store");
        c.show(200, c.t.doNotMailTitle, views::DoNotMailConfirm{c.param("token")});
    });
    routes.post("/do-not-mail", [&ctx](Call& c) { doNotMail(ctx, c); });
}
