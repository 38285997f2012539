// A new password by mail. The answer to a request is the same whether or not the address is a
// member's, so the page tells nobody who is; the link's token is random and stored only hashed.
// Using the link proves the address as its confirmation link does.
#include <stdexcept>

#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
constexpr int64_t kResetMailsPerHour = 3;

void linkExpired(Call& c) { c.message(404, c.t.passwordTitle, c.t.linkExpired, c.t.askForNewLink); }

void requestReset(const WebContext& ctx, Call& c)
{
    const std::string email = normalizeEmail(c.param("mail"));
    if (!isValidEmail(email)) {
        c.show(400, c.t.passwordTitle, views::PasswordRequest{c.param("mail"), c.t.emailInvalid.str()});
        return;
    }
    if (const auto member = ctx.store.memberByEmail(email)) {
        // At most three an hour; beyond that the mail is dropped and the answer stays the same.
        const int64_t now = ctx.now();
        if (ctx.store.mailsForMemberSince("reset", member->id, now - 3600) >= kResetMailsPerHour) {
            c.note("reset mail cap reached for member " + std::to_string(member->id));
        } else {
            // The link is made when the mail is sent; the outbox holds only its slot.
            ctx.store.queueMail("reset", member->email, c.t.resetMailSubject.str(),
                                fillIn(c.t.resetMailBody, {{"nickname", member->nickname}, {"link", kResetLinkSlot}}),
                                now, member->id);
            ctx.mailQueued();
            c.note("reset queued for member " + std::to_string(member->id));
        }
    } else {
        c.note("reset for a non-member");
    }
    c.show(200, c.t.passwordTitle, views::PasswordRequested{});
}

void reset(const WebContext& ctx, Call& c)
{
    const std::string token = c.param("token");
    const std::string password = c.param("password");
    views::PasswordReset form{token, {}};
    if (!isValidPassword(password))
        form.errors.push_back(c.t.passwordInvalidShort.str());
    else if (password != c.param("password2"))
        form.errors.push_back(c.t.passwordsDiffer.str());
    if (!form.errors.empty()) {
        c.show(400, c.t.passwordTitle, form);
        return;
    }
    const auto hash = ctx.hasher.hash(password);
    if (!hash) throw std::runtime_error("password hash failed (memory)");
    const auto member = ctx.store.takeReset(tokenHash(token), ctx.now());
    if (!member) return linkExpired(c);
    ctx.store.changePassword(*member, *hash);
    ctx.store.confirmMember(*member);  // the link came by mail to his address
    c.note("password changed for member " + std::to_string(*member));
    c.show(200, c.t.passwordTitle, views::PasswordChanged{});
}
}  // namespace

void installPasswordRoutes(WebRoutes& routes)
{
    const WebContext& ctx = routes.ctx;
    routes.get("/getpass.asp", [](Call& c) {
        c.show(200, c.t.passwordTitle, views::PasswordRequest{fromGameOrWeb(c.param("mail")), ""});
    });
    routes.post("/getpass.asp", [&ctx](Call& c) { requestReset(ctx, c); });
    routes.get("/reset", [&ctx](Call& c) {
        const std::string token = c.param("token");
        c.res.setHeader("Cache-Control", "no-store");
        if (token.empty() || !ctx.store.resetMember(tokenHash(token), ctx.now())) return linkExpired(c);
        c.show(200, c.t.passwordTitle, views::PasswordReset{token, {}});
    });
    routes.post("/reset", [&ctx](Call& c) { reset(ctx, c); });
}
