// The signed-in member's own account: his password, address and nickname, his data and deleting
// it all; and the links that prove an address. Forms that change something ask for the password
// where a borrowed session must not be enough. Opening a link only shows a button, as mail
// scanners follow links; its POST does the change.
#include <stdexcept>

#include "server/Nickname.h"
#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
// Used twice, for the page's lock in accountView and as the limit changeNickname hands to the
// store; with two different values the page could offer a rename that the store refuses.
constexpr int64_t kNicknameSeconds = 24 * 3600;

// Built from the Member as the caller read it, so after a change to the member he must be read
// again for a true picture. Notice, errors and typed values stay empty for the caller to fill.
views::Account accountView(const WebContext& ctx, const Member& m)
{
    views::Account view;
    view.nickname = m.nickname;
    view.maskedEmail = maskEmail(m.email);
    // Renamed at 1,000,000, he is locked through 1,086,399; at 1,086,400 the comparison is
    // 1,000,000 > 1,000,000 and the lock is gone. A member without a recorded rename is not
    // locked. This only informs the page: the store decides in renameMember.
    view.nicknameLocked = m.nicknameChangedAt && *m.nicknameChangedAt > ctx.now() - kNicknameSeconds;
    return view;
}

// The signed-in member; else the sign-in page is the answer.
std::optional<Member> memberOrSignIn(const WebContext& ctx, Call& c)
{
    // Set before the session is looked up, so that the sign-in page carries it as well as whatever
    // the caller answers.
    c.res.setHeader("Cache-Control", "no-store");
    auto member = signedInMember(ctx, c.req);
    // A GET just meets the sign-in page, while a form gets 403 because its change was not made. An
    // empty result means the answer is already written and the caller must only return.
    if (!member) c.show(c.req.method == "GET" ? 200 : 403, c.t.memberPageTitle, views::Login{});
    return member;
}

// The member's password checked under the same throttle as a sign-in: 0 when it is right, else
// the answer's status with the reason in `view`.
int passwordWrong(const WebContext& ctx, Call& c, const Member& m, views::Account& view)
{
    const std::string& client = c.req.client;
    // Asked before the hash is verified: during a pause even the right password gets 429, and the
    // try is not counted as another failure.
    if (const int64_t wait = ctx.throttle.waitSeconds(m.email, client); wait > 0) {
        c.res.setHeader("Retry-After", std::to_string(wait));
        view.errors.push_back(wait == 1 ? c.t.loginPausedOne.str()
                                        : fillIn(c.t.loginPaused, {{"seconds", std::to_string(wait)}}));
        return 429;
    }
    if (!ctx.hasher.verify(m.passwordHash, c.param("password"))) {
        ctx.throttle.failed(m.email, client);
        view.errors.push_back(c.t.passwordWrong.str());
        return 403;
    }
    ctx.throttle.succeeded(m.email, client);
    return 0;
}

// The view goes back with its errors and what was typed. 400 is for input that breaks a rule;
// passwordWrong's 403 or 429 is passed in its place.
void refused(Call& c, const views::Account& view, const std::string& note, int status = 400)
{
    c.note(note);
    c.show(status, c.t.accountTitle, view);
}

void changePassword(const WebContext& ctx, Call& c, const Member& m)
{
    views::Account view = accountView(ctx, m);
    const std::string password = c.param("new");
    // The new password is checked before the current one, so that a typing mistake here costs
    // neither a hash nor a failed try in the throttle. Only one of the two errors is given, as
    // comparing an invalid password helps nobody.
    if (!isValidPassword(password))
        view.errors.push_back(c.t.passwordInvalidLong.str());
    else if (password != c.param("new2"))
        view.errors.push_back(c.t.passwordsDiffer.str());
    if (!view.errors.empty()) return refused(c, view, "password change refused");
    if (const int status = passwordWrong(ctx, c, m, view)) return refused(c, view, "password change refused", status);
    const auto hash = ctx.hasher.hash(password);
    // Thrown before the store is touched, so the old password and the sessions stay as they were.
    if (!hash) throw std::runtime_error("password hash failed (memory)");
    // Ends every session of his, this one too; this browser gets a new one.
    ctx.store.changePassword(m.id, *hash);
    // Has to follow the store's change: a session started earlier would be ended with the others.
    startSession(ctx, c.res, m.id);
    c.note("member " + std::to_string(m.id) + " changed his password");
    view.notice = c.t.passwordChangedHere.str();
    c.show(200, c.t.accountTitle, view);
}

void changeEmail(const WebContext& ctx, Call& c, const Member& m)
{
    views::Account view = accountView(ctx, m);
    view.newEmail = trim(c.param("email"));
    // The normalized form is checked, looked up and mailed; the typed one is kept only to fill the
    // form again.
    const std::string email = normalizeEmail(view.newEmail);
    if (!isValidEmail(email))
        view.errors.push_back(c.t.emailInvalidLong.str());
    else if (ctx.store.isDoNotMail(addressKey(email)))
        view.errors.push_back(c.t.friendAskedNoMail.str());
    if (!view.errors.empty()) return refused(c, view, "address change refused");
    if (const int status = passwordWrong(ctx, c, m, view)) return refused(c, view, "address change refused", status);
    // Alike whether the address is free or another member's: only its mailbox learns which.
    if (const auto owner = ctx.store.memberByEmail(email)) {
        // His own present address gets no mail, yet the same answer.
        if (owner->id != m.id) mailAddressTaken(ctx, c, *owner);
        c.note("member " + std::to_string(m.id) + " asked for a taken address");
    } else {
        // Only queues a mail. The member keeps his old address until the link's button is pressed
        // and POST /confirm takes the link.
        mailAddressLink(ctx, c, m, email);
        c.note("member " + std::to_string(m.id) + " asked for a new address");
    }
    view.newEmail.clear();
    view.notice = c.t.emailChangeSent.str();
    c.show(200, c.t.accountTitle, view);
}

// Asks for no password, unlike the other three forms; the session is enough, and the store limits
// how often.
void changeNickname(const WebContext& ctx, Call& c, const Member& m)
{
    views::Account view = accountView(ctx, m);
    view.newNickname = trim(c.param("nickname"));
    if (!isAcceptableNickname(view.newNickname)) {
        view.errors.push_back(c.t.nicknameInvalid.str());
        return refused(c, view, "rename refused");
    }
    // Whether the name is free and the last rename long enough ago is settled in this one call, so
    // nothing here needs to check beforehand.
    switch (ctx.store.renameMember(m.id, view.newNickname, ctx.now(), kNicknameSeconds)) {
    case Store::RenameResult::Renamed: break;
    // The account can vanish between the session's lookup and this call.
    case Store::RenameResult::NoSuchMember: return c.show(403, c.t.memberPageTitle, views::Login{});
    case Store::RenameResult::NicknameTaken:
        view.errors.push_back(c.t.nicknameTaken.str());
        return refused(c, view, "rename refused: taken");
    case Store::RenameResult::TooSoon:
        view.errors.push_back(c.t.nicknameTooSoon.str());
        return refused(c, view, "rename refused: too soon");
    }
    // `m` was read before the rename and so still holds the old nickname.
    ctx.store.addAudit({0, ctx.now(), "rename", m.id, m.email,
                        "by the member, from \"" + m.nickname + "\" to \"" + view.newNickname + "\"", ""});
    c.note("member " + std::to_string(m.id) + " renamed himself");
    // Read again for the new nickname and the lock that now applies; should he be gone by now, the
    // old copy serves.
    const auto renamed = ctx.store.memberById(m.id);
    views::Account now = accountView(ctx, renamed ? *renamed : m);
    now.notice = c.t.nicknameChanged.str();
    c.show(200, c.t.accountTitle, now);
}

void deleteAccount(const WebContext& ctx, Call& c, const Member& m)
{
    views::Account view = accountView(ctx, m);
    if (const int status = passwordWrong(ctx, c, m, view)) return refused(c, view, "deletion refused", status);
    // Taken from the copy in `m` before the row goes. The audit entry gets this keyed hash in
    // place of the address.
    const std::string hash = ctx.store.addressHash(m.email, ctx.settings.addressKey);
    // Audited only if this call did the deleting, so a form sent twice leaves one entry; the
    // cookie is cleared and the answer given either way.
    if (ctx.store.deleteMember(m.id, hash)) ctx.store.addAudit({0, ctx.now(), "delete-member", m.id, hash, "by the member", ""});
    endSession(ctx, c.req, c.res);
    c.note("member " + std::to_string(m.id) + " deleted his account");
    c.message(200, c.t.accountDeletedHeading, c.t.accountDeletedHeading, c.t.accountDeletedText);
}

// One answer for an empty token and for one the store does not accept, on GET and POST alike.
void confirmLinkExpired(Call& c) { c.message(404, c.t.confirmTitle, c.t.confirmLinkExpired, c.t.confirmAskAgain); }
}  // namespace

void installMemberAccountRoutes(WebRoutes& routes)
{
    // The handlers run long after this function returns and hold a reference to this context,
    // which must outlive the routes.
    const WebContext& ctx = routes.ctx;
    routes.get("/user/account", [&ctx](Call& c) {
        if (const auto m = memberOrSignIn(ctx, c)) c.show(200, c.t.accountTitle, accountView(ctx, *m));
    });
    // A new form needs only a row here: the loop puts memberOrSignIn before each handler, which
    // can therefore rely on a signed-in member.
    const struct {
        const char* path;
        void (*handle)(const WebContext&, Call&, const Member&);
    } forms[] = {
        {"/user/password", changePassword},
        {"/user/email", changeEmail},
        {"/user/nickname", changeNickname},
        {"/user/delete", deleteAccount},
    };
    // `handle` is copied into the lambda because the table is gone when the first request arrives.
    for (const auto& f : forms)
        routes.post(f.path, [&ctx, handle = f.handle](Call& c) {
            if (const auto m = memberOrSignIn(ctx, c)) handle(ctx, c, *m);
        });

    routes.get("/user/export", [&ctx](Call& c) {
        const auto m = memberOrSignIn(ctx, c);
        if (!m) return;
        const auto json = ctx.store.exportMember(m->id);
        if (!json) return c.show(403, c.t.memberPageTitle, views::Login{});
        c.note("member " + std::to_string(m->id) + " exported his data");
        c.res.status = 200;
        // The export holds text the member chose himself; the browser is to keep to the declared
        // JSON type and save the file, not display it.
        c.res.setHeader("X-Content-Type-Options", "nosniff");
        c.res.setHeader("Content-Disposition", "attachment; filename=\"kruglauf-member-" + std::to_string(m->id) + ".json\"");
        c.res.setContent(*json + "\n", "application/json; charset=utf-8");
    });

    routes.get("/confirm", [&ctx](Call& c) {
        const std::string token = c.param("token");
        c.res.setHeader("Cache-Control", "no-store");
        // Only looks the link up, by the token's hash, and leaves it usable for the button's POST.
        if (token.empty() || !ctx.store.addressLinkMember(tokenHash(token), ctx.now())) return confirmLinkExpired(c);
        c.show(200, c.t.confirmTitle, views::ConfirmAddress{token});
    });
    routes.post("/confirm", [&ctx](Call& c) {
        int64_t id = 0;
        const std::string token = c.param("token");
        // An empty token never reaches the store. The link is taken here, and `id` is filled for
        // the notes below.
        switch (token.empty() ? Store::ConfirmResult::NoLink : ctx.store.takeAddressLink(tokenHash(token), ctx.now(), &id)) {
        case Store::ConfirmResult::NoLink: return confirmLinkExpired(c);
        case Store::ConfirmResult::AddressTaken:
            c.note("address link of member " + std::to_string(id) + ": address taken meanwhile");
            // The address was free when the link was asked for, but another member has it by now.
            return c.message(409, c.t.confirmTitle, c.t.confirmTitle, c.t.addressNowTaken);
        case Store::ConfirmResult::AddressChanged:
            c.note("member " + std::to_string(id) + " changed his address");
            return c.message(200, c.t.addressChangedHeading, c.t.addressChangedHeading, c.t.addressChangedText);
        case Store::ConfirmResult::Confirmed: break;
        }
        c.note("member " + std::to_string(id) + " confirmed his address");
        const auto m = ctx.store.memberById(id);
        // Starts no session: the link proves the mailbox, and signing in still takes the password.
        // The nickname is empty if the member is already gone.
        c.show(200, c.t.welcomeTitle, views::SignedUp{m ? m->nickname : ""});
    });
}
