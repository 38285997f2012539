// Members on the web: signing up, the member page (also the game's own link to it, with the
// member name and password in the query), signing in and out. A session is a random token in a
// cookie; the store keeps only its hash. A sign-up is answered alike whether or not its address
// is a member's already; the address's mailbox learns which.
#include <optional>
#include <stdexcept>

#include "server/Boards.h"
#include "server/Nickname.h"
#include "platform/Latin1.h"
#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
constexpr const char* kSessionCookie = "kruglauf_session";
constexpr int64_t kSigninCodeSeconds = 60;
// Mails a stranger can have sent to one member's address (or a member to new addresses).
constexpr int64_t kAddressMailsPerHour = 3;

// Whether another mail of `kind` for `member` stays within its caps and the server's.
bool mayMail(const WebContext& ctx, Call& c, const char* kind, int64_t member)
{
    const int64_t since = ctx.now() - 3600;
    if (ctx.store.mailsForMemberSince(kind, member, since) < kAddressMailsPerHour &&
        ctx.store.mailsSince(since) < ctx.settings.mailPerHour)
        return true;
    c.note(std::string(kind) + " mail cap reached for member " + std::to_string(member));
    return false;
}

// Checks a member name and password from `client`: the member when they match; else nothing,
// with `wait` set when that client must pause before trying this account again.
std::optional<Member> checkLogin(const WebContext& ctx, const std::string& name, const std::string& password,
                                 const std::string& client, int64_t& wait)
{
    // Normalised before both the lookup and the throttle, so that different spellings of one
    // address count against the same account.
    const std::string email = normalizeEmail(fromGameOrWeb(name));
    wait = 0;
    const auto member = ctx.store.memberByEmail(email);
    if (!member) {
        // A stranger's login verifies a hash as well, so that the answer takes as long as a member's.
        static const std::string dummy = ctx.hasher.hash(randomToken()).value_or("");
        ctx.hasher.verify(dummy, fromGameOrWeb(password));
        return std::nullopt;
    }
    // Asked before the hash is verified: during a pause even the right password is refused, and no
    // hashing time is spent. The caller tells the two refusals apart by `wait`, which is 0 for a
    // wrong password and above 0 for a pause.
    if ((wait = ctx.throttle.waitSeconds(email, client)) > 0) return std::nullopt;
    if (!ctx.hasher.verify(member->passwordHash, fromGameOrWeb(password))) {
        ctx.throttle.failed(email, client);
        return std::nullopt;
    }
    ctx.throttle.succeeded(email, client);
    return member;
}

// The sign-in page again, saying why.
void loginRefused(Call& c, int64_t wait, const char* note)
{
    // A pause answers 429 with the seconds in both Retry-After and the text, where exactly one
    // second has a wording of its own. Any other refusal is a 403 with one text, whether the name
    // or the password was wrong.
    if (wait > 0) {
        c.note(std::string(note) + ", paused");
        c.res.setHeader("Retry-After", std::to_string(wait));
        c.show(429, c.t.memberPageTitle,
               views::Login{wait == 1 ? c.t.loginPausedOne.str()
                                      : fillIn(c.t.loginPaused, {{"seconds", std::to_string(wait)}})});
        return;
    }
    c.note(note);
    c.show(403, c.t.memberPageTitle, views::Login{c.t.loginWrong.str()});
}

views::Member memberView(const WebContext& ctx, const Texts& t, const Member& m)
{
    views::Member view;
    view.nickname = m.nickname;
    view.maskedEmail = maskEmail(m.email);
    view.scores = ctx.store.scoresOf(m.id, 10);
    view.totalScores = ctx.store.scoreCount(m.id);
    const bool provenOnly = !ctx.settings.acceptUnverified;
    view.memberId = m.id;
    view.allTime = ctx.store.placeOn(Board{}, provenOnly, m.id);
    view.around = ctx.store.neighbours(Board{}, provenOnly, m.id, 5);
    const auto closingAt = ctx.settings.closingAt;
    const Board month = monthBoardOf(closingAt ? std::min(ctx.now(), *closingAt - 1) : ctx.now());
    view.thisMonth = ctx.store.placeOn(month, provenOnly, m.id);
    const int y = static_cast<int>(month.period / 100);
    const auto mo = static_cast<unsigned>(month.period % 100);
    view.monthLabel = views::monthLabel(t, y, mo);
    view.confirmed = m.confirmed;
    return view;
}

void signUp(const WebContext& ctx, Call& c)
{
    views::SignUpForm form;
    form.email = trim(c.param("email"));
    form.nickname = trim(c.param("nickname"));
    const std::string password = c.param("password");
    const std::string email = normalizeEmail(form.email);
    if (!isValidEmail(email))
        form.errors.push_back(c.t.emailInvalidLong.str());
    else if (ctx.store.isDoNotMail(addressKey(email)))  // asked before anyone looks up a member
        form.errors.push_back(c.t.friendAskedNoMail.str());
    if (!isAcceptableNickname(form.nickname)) form.errors.push_back(c.t.nicknameInvalid.str());
    if (!isValidPassword(password))
        form.errors.push_back(c.t.passwordInvalidLong.str());
    else if (password != c.param("password2"))
        form.errors.push_back(c.t.passwordsDiffer.str());
    if (form.errors.empty()) {
        // Hashed for a member's address too, so that both answers take as long.
        const auto hash = ctx.hasher.hash(password);
        if (!hash) throw std::runtime_error("password hash failed (memory)");
        int64_t id = 0;
        switch (ctx.store.addMember(email, form.nickname, *hash, ctx.now(), &id, false)) {
        case Store::AddResult::Added:
            if (const auto member = ctx.store.memberById(id)) mailAddressLink(ctx, c, *member, email);
            c.note("member " + std::to_string(id) + " signed up");
            c.show(200, c.t.signUpTitle, views::SignUpSent{});
            return;
        case Store::AddResult::EmailTaken:
            // Also to an owner still unconfirmed: whoever signed up first may not be the mailbox's
            // owner, who then takes the account over with a new password from the password page.
            if (const auto owner = ctx.store.memberByEmail(email)) mailAddressTaken(ctx, c, *owner);
            c.note("sign-up with a member's address");
            c.show(200, c.t.signUpTitle, views::SignUpSent{});
            return;
        case Store::AddResult::NicknameTaken: form.errors.push_back(c.t.nicknameTaken.str()); break;
        }
    }
    c.note("sign-up refused");
    c.show(400, c.t.signUpTitle, form);
}
}  // namespace

// The row in the store and the cookie run out together, both after sessionSeconds. Secure is set
// only when the base URL starts with "https:", since a browser would not send such a cookie back
// over plain HTTP. The header is added, not set, so that a language cookie already put on the
// answer by pageTexts stays.
void startSession(const WebContext& ctx, http::Response& res, int64_t memberId)
{
    const std::string token = randomToken();
    ctx.store.createSession(tokenHash(token), memberId, ctx.now() + ctx.settings.sessionSeconds);
    res.addHeader("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                    std::to_string(ctx.settings.sessionSeconds) +
                                    (ctx.settings.baseUrl.rfind("https:", 0) == 0 ? "; Secure" : ""));
}

std::optional<Member> signedInMember(const WebContext& ctx, const http::Request& req)
{
    const std::string token = req.cookie(kSessionCookie);
    if (token.empty()) return std::nullopt;
    const auto id = ctx.store.sessionMember(tokenHash(token), ctx.now());
    return id ? ctx.store.memberById(*id) : std::nullopt;
}

void endSession(const WebContext& ctx, const http::Request& req, http::Response& res)
{
    const std::string token = req.cookie(kSessionCookie);
    if (!token.empty()) ctx.store.deleteSession(tokenHash(token));
    res.addHeader("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
}

bool mailAddressLink(const WebContext& ctx, Call& c, const Member& member, const std::string& recipient)
{
    if (!mayMail(ctx, c, "confirm", member.id)) return false;
    const bool own = recipient == member.email;
    // The link is made when the mail is sent, for the mail's recipient; the outbox holds its slot.
    ctx.store.queueMail("confirm", recipient, own ? c.t.confirmMailSubject.str() : c.t.newAddressMailSubject.str(),
                        fillIn(own ? c.t.confirmMailBody : c.t.newAddressMailBody,
                               {{"nickname", member.nickname}, {"link", kConfirmLinkSlot}}),
                        ctx.now(), member.id);
    ctx.mailQueued();
    return true;
}

void mailAddressTaken(const WebContext& ctx, Call& c, const Member& owner)
{
    if (!mayMail(ctx, c, "taken", owner.id)) return;
    ctx.store.queueMail("taken", owner.email, c.t.addressTakenMailSubject.str(),
                        fillIn(c.t.addressTakenMailBody, {{"link", ctx.settings.baseUrl + "/getpass.asp"}}), ctx.now(),
                        owner.id);
    ctx.mailQueued();
}

// Accepts 6 to 16 characters of printable Latin-1, given as UTF-8, and counts characters, not
// bytes: "müller" has 7 bytes but 6 characters and passes.
bool isValidPassword(const std::string& utf8)
{
    if (!isValidUtf8(utf8)) return false;
    size_t characters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
        } else if (c == 0xC2 || c == 0xC3) {
            // The validity check above guarantees a second byte after C2 or C3, so this step
            // cannot run past the end. It also makes the loop count the pair once: "ü" is C3 BC.
            const auto d = static_cast<unsigned char>(utf8[++i]);
            if (c == 0xC2 && d < 0xA0) return false;  // C1 control characters
        } else {
            return false;  // outside Latin-1
        }
        ++characters;
    }
    return characters >= 6 && characters <= 16;
}

// Brings both encodings to the UTF-8 that sign-up hashed. A lone FC byte is not valid UTF-8, so it
// is read as Latin-1 "ü" and becomes C3 BC; plain ASCII is the same either way.
std::string fromGameOrWeb(const std::string& bytes) { return isValidUtf8(bytes) ? bytes : latin1ToUtf8(bytes); }

void installAccountRoutes(WebRoutes& routes)
{
    const WebContext& ctx = routes.ctx;

    routes.get("/signup", [](Call& c) { c.show(200, c.t.signUpTitle, views::SignUpForm{}); });
    routes.post("/signup", [&ctx](Call& c) { signUp(ctx, c); });

    // The game's member page: checked against the stored hash, then the same page without the
    // password in the address, with a session cookie carrying the login.
    // The game asks for a one-time code with the name and password in a POST body, and opens the
    // member page with the code: no password in the browser's address, history or process list.
    routes.raw("POST", "/user/signin-code", [&ctx](const http::Request& req, http::Response& res) {
        res.setHeader("Cache-Control", "no-store");
        int64_t wait = 0;
        const auto member = checkLogin(ctx, req.param("loginname"), req.param("loginpassword"), req.client, wait);
        if (!member) {
            res.note = wait > 0 ? "sign-in code: login refused, paused" : "sign-in code: login refused";
            if (wait > 0) res.setHeader("Retry-After", std::to_string(wait));
            res.status = wait > 0 ? 429 : 403;
            res.setContent("3", "text/plain; charset=us-ascii");
            return;
        }
        const std::string code = randomToken();
        ctx.store.createSigninCode(tokenHash(code), member->id, ctx.now() + kSigninCodeSeconds);
        res.note = "member " + std::to_string(member->id) + ": sign-in code";
        res.status = 200;
        res.setContent(code, "text/plain; charset=us-ascii");
    });

    routes.get("/user/default.asp", [&ctx](Call& c) {
        if (c.req.has("code")) {
            const auto id = ctx.store.takeSigninCode(tokenHash(c.param("code")), ctx.now());
            // A used code again (the page reloaded) in a browser it signed in: the page itself.
            const std::string token = c.req.cookie(kSessionCookie);
            if (!id && !token.empty() && ctx.store.sessionMember(tokenHash(token), ctx.now())) {
                c.redirect("/user/default.asp");
                return;
            }
            if (!id) {
                c.note("member page: sign-in code refused");
                c.res.setHeader("Cache-Control", "no-store");
                c.show(403, c.t.memberPageTitle, views::Login{c.t.loginWrong.str()});
                return;
            }
            startSession(ctx, c.res, *id);
            c.note("member " + std::to_string(*id) + " signed in with a code");
            c.redirect("/user/default.asp");
            return;
        }
        if (c.req.has("loginname") || c.req.has("loginpassword")) {
            int64_t wait = 0;
            const auto member = checkLogin(ctx, c.param("loginname"), c.param("loginpassword"), c.req.client, wait);
            if (!member) {
                c.res.setHeader("Cache-Control", "no-store");
                return loginRefused(c, wait, "member page: login refused");
            }
            startSession(ctx, c.res, member->id);
            c.note("member " + std::to_string(member->id) + " signed in");
            c.redirect("/user/default.asp");
            return;
        }
        c.res.setHeader("Cache-Control", "no-store");
        if (const auto member = signedInMember(ctx, c.req)) return c.show(200, c.t.memberPageTitle, memberView(ctx, c.t, *member));
        c.show(200, c.t.memberPageTitle, views::Login{});
    });

    routes.post("/user/confirm-again", [&ctx](Call& c) {
        c.res.setHeader("Cache-Control", "no-store");
        const auto member = signedInMember(ctx, c.req);
        if (!member) return c.show(403, c.t.memberPageTitle, views::Login{});
        if (member->confirmed) return c.redirect("/user/default.asp");
        views::Member view = memberView(ctx, c.t, *member);
        if (mailAddressLink(ctx, c, *member, member->email)) c.note("confirm mail again for member " + std::to_string(member->id));
        view.notice = c.t.confirmationSent.str();
        c.show(200, c.t.memberPageTitle, view);
    });

    routes.post("/user/login", [&ctx](Call& c) {
        int64_t wait = 0;
        const auto member = checkLogin(ctx, c.param("email"), c.param("password"), c.req.client, wait);
        if (!member) return loginRefused(c, wait, "login refused");
        startSession(ctx, c.res, member->id);
        c.note("member " + std::to_string(member->id) + " signed in");
        c.redirect("/user/default.asp");
    });

    routes.post("/user/logout", [&ctx](Call& c) {
        endSession(ctx, c.req, c.res);
        c.redirect("/");
    });
}
