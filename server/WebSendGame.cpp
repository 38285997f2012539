// Sending the game to a friend: the game has asked its player already; the page confirms and
// queues one mail, at most one a day for each pair of addresses.
#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
void sendGame(const WebContext& ctx, Call& c)
{
    const std::string from = normalizeEmail(fromGameOrWeb(c.param("from")));
    const std::string to = normalizeEmail(fromGameOrWeb(c.param("to")));
    views::GameNotSent refused;
    if (!isValidEmail(from)) refused.errors.push_back(c.t.ownAddressInvalid.str());
    if (!isValidEmail(to)) refused.errors.push_back(c.t.friendAddressInvalid.str());
    if (refused.errors.empty() && from == to) refused.errors.push_back(c.t.friendIsYou.str());
    if (!refused.errors.empty()) {
        c.note("send refused");
        c.show(400, c.t.sendTitle, refused);
        return;
    }
    const int64_t now = ctx.now();
    if (!ctx.store.recordGameSend(from, to, now / 86400, now)) {
        c.note("send repeated today");
        c.show(200, c.t.sendTitle, views::GameSent{maskEmail(to), true});
        return;
    }
    const std::string play = ctx.settings.webRoot.empty() ? std::string()
                                                          : fillIn(c.t.gameMailPlay, {{"base", ctx.settings.baseUrl}});
    const std::string body = fillIn(c.t.gameMailBody, {{"from", from},
                                                       {"client", ctx.settings.clientUrl},
                                                       {"base", ctx.settings.baseUrl},
                                                       {"play", play}});
    const int64_t id = ctx.store.queueMail("game", to, fillIn(c.t.gameMailSubject, {{"from", from}}), body, now);
    ctx.mailQueued();
    c.note("game mail " + std::to_string(id) + " queued");
    c.show(200, c.t.sendTitle, views::GameSent{maskEmail(to), false});
}
}  // namespace

void installSendGameRoutes(WebRoutes& routes)
{
    const WebContext& ctx = routes.ctx;
    routes.get("/sendgamefromgame.asp", [&ctx](Call& c) { sendGame(ctx, c); });
}
