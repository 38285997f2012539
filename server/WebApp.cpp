// Routes of the server. Handlers run on cpp-httplib's thread pool; everything they share lives
// in the store, so several processes can serve one PostgreSQL database.
#include "server/WebApp.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "server/Html.h"
#include "server/Text.h"

namespace {
constexpr const char* kSessionCookie = "kruglauf_session";

// What the logger of a request needs from its handler, on the thread that runs both.
struct RequestLog {
    std::chrono::steady_clock::time_point start{};
    bool started = false;
    std::string note;
};
thread_local RequestLog requestLog;

void note(const std::string& text) { requestLog.note = text; }

void securityHeaders(httplib::Response& res)
{
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
                   "base-uri 'none'; frame-ancestors 'none'");
}

void sendPage(httplib::Response& res, int status, const std::string& title, const std::string& body)
{
    res.status = status;
    securityHeaders(res);
    res.set_content(html::page(title, body), "text/html; charset=utf-8");
}

void redirect(httplib::Response& res, const std::string& location, int status = 303)
{
    res.status = status;
    securityHeaders(res);
    res.set_header("Location", location);
    res.set_content("", "text/plain");
}

std::string param(const httplib::Request& req, const char* name) { return req.get_param_value(name); }

std::string cookie(const httplib::Request& req, const std::string& name)
{
    const std::string header = req.get_header_value("Cookie");
    size_t p = 0;
    while (p < header.size()) {
        while (p < header.size() && (header[p] == ' ' || header[p] == ';')) ++p;
        const size_t end = header.find(';', p);
        const std::string pair = header.substr(p, end == std::string::npos ? std::string::npos : end - p);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
        if (end == std::string::npos) break;
        p = end + 1;
    }
    return "";
}

// A password as the game sends it: at most 16 single-byte characters. On the web it arrives as
// UTF-8 and must then be made of characters the game can type (printable Latin-1).
bool isValidPassword(const std::string& utf8)
{
    if (!isValidUtf8(utf8)) return false;
    size_t characters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
        } else if (c == 0xC2 || c == 0xC3) {
            const auto d = static_cast<unsigned char>(utf8[++i]);
            if (c == 0xC2 && d < 0xA0) return false;  // C1 control characters
        } else {
            return false;  // outside Latin-1
        }
        ++characters;
    }
    return characters >= 6 && characters <= 16;
}

// A value typed into the game reaches us as Latin-1 bytes; one typed into a web form as UTF-8.
std::string fromGameOrWeb(const std::string& bytes) { return isValidUtf8(bytes) ? bytes : latin1ToUtf8(bytes); }

constexpr const char* kLanguageCookie = "kruglauf_lang";

// ?lang=de|en chooses (and is remembered in a cookie); else the cookie; else the browser's first
// language. English unless German is asked for.
html::Lang pageLanguage(const httplib::Request& req, httplib::Response& res)
{
    const std::string asked = req.get_param_value("lang");
    if (asked == "de" || asked == "en") {
        res.set_header("Set-Cookie", std::string(kLanguageCookie) + "=" + asked +
                                         "; Path=/; SameSite=Lax; Max-Age=31536000");
        return asked == "de" ? html::Lang::De : html::Lang::En;
    }
    const std::string kept = cookie(req, kLanguageCookie);
    if (kept == "de") return html::Lang::De;
    if (kept == "en") return html::Lang::En;
    std::string accept = req.get_header_value("Accept-Language");
    for (char& c : accept) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return accept.rfind("de", 0) == 0 ? html::Lang::De : html::Lang::En;
}

std::string isoTime(std::chrono::system_clock::time_point t)
{
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}
}  // namespace

int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

WebApp::WebApp(Store& store, ServerSettings settings, Mailer* mailer, Log log, Clock now)
    : store_(store),
      settings_(std::move(settings)),
      mailer_(mailer),
      log_(std::move(log)),
      now_(now ? std::move(now) : Clock(unixNow)),
      hasher_(settings_.hash),
      limiter_(settings_.ratePerMinute),
      scores_(store_, hasher_, settings_.scrambleKey, settings_.gameId, settings_.newestVersion, now_)
{
}

void WebApp::install(httplib::Server& server)
{
    server.set_payload_max_length(settings_.maxBodyBytes);
    server.set_read_timeout(settings_.readTimeoutSeconds, 0);
    server.set_write_timeout(settings_.writeTimeoutSeconds, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(20);

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        requestLog.start = std::chrono::steady_clock::now();
        requestLog.started = true;
        requestLog.note.clear();
        html::setLanguage(pageLanguage(req, res));
        // The language links of a page lead back to it where that is harmless without its query.
        static const char* const kPlainPages[] = {"/", "/signup", "/user/default.asp", "/getpass.asp", "/dll/"};
        bool plain = false;
        for (const char* p : kPlainPages) plain = plain || req.path == p;
        html::setLanguageLinkPath(plain ? req.path : "/");
        const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        if (!limiter_.allow(req.remote_addr, nowMs)) {
            note("rate limited");
            res.set_header("Retry-After", "60");
            sendPage(res, 429, html::tr("Too many requests", "Zu viele Anfragen"),
                     html::message(html::tr("Too many requests", "Zu viele Anfragen"), html::tr("Please wait a minute and try again.", "Bitte warte eine Minute und versuch es dann noch einmal.")));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // The path only: queries carry member names and passwords.
        std::string line = isoTime(std::chrono::system_clock::now()) + " " + req.remote_addr + " " + req.method + " " +
                           req.path + " " + std::to_string(res.status);
        if (requestLog.started) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestLog.start).count();
            char text[32];
            std::snprintf(text, sizeof text, " %.1fms", ms);
            line += text;
        }
        if (!requestLog.note.empty()) line += " " + requestLog.note;
        requestLog = RequestLog{};
        log_(line);
    });

    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        note("error: " + what);
        sendPage(res, 500, html::tr("Server error", "Serverfehler"),
                 html::message(html::tr("Something went wrong", "Etwas ist schiefgegangen"), html::tr("The server could not answer; please try again later.", "Der Server konnte nicht antworten; bitte versuch es sp\xC3\xA4ter noch einmal.")));
    });

    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404)
            sendPage(res, 404, html::tr("Not found", "Nicht gefunden"), html::message(html::tr("Not found", "Nicht gefunden"), html::tr("There is no page at this address.", "Unter dieser Adresse gibt es keine Seite.")));
        else if (res.status == 413)
            sendPage(res, 413, html::tr("Too large", "Zu gro\xC3\x9F"), html::message(html::tr("Too large", "Zu gro\xC3\x9F"), html::tr("The request was larger than allowed.", "Die Anfrage war gr\xC3\xB6\xC3\x9F" "er als erlaubt.")));
        else
            sendPage(res, res.status, html::tr("Error", "Fehler"), html::message(html::tr("Error", "Fehler"), html::tr("The request could not be answered.", "Die Anfrage konnte nicht beantwortet werden.")));
    });

    // The score request of the game.
    server.Post("/r0005.asp", [this](const httplib::Request& req, httplib::Response& res) {
        const ScoreOutcome outcome = scores_.handle(req.body);
        note(outcome.logNote);
        res.status = 200;
        res.set_content(scores_.reply(outcome.status), "text/plain; charset=us-ascii");
    });

    // The publisher's redirect pages: the two web buttons and the new-member page.
    server.Get("/redirect.asp", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string button = param(req, "button");
        if (param(req, "gameid") != std::to_string(settings_.gameId)) {
            sendPage(res, 404, html::tr("Not found", "Nicht gefunden"), html::message(html::tr("Not found", "Nicht gefunden"), html::tr("There is no page for this game.", "F\xC3\xBCr dieses Spiel gibt es keine Seite.")));
        } else if (button == "new_user") {
            redirect(res, "/signup");
        } else if (button == "brewco") {
            redirect(res, settings_.publisherUrl, 302);
        } else if (button == "client") {
            redirect(res, settings_.clientUrl, 302);
        } else {
            sendPage(res, 404, html::tr("Not found", "Nicht gefunden"), html::message(html::tr("Not found", "Nicht gefunden"), html::tr("There is no page behind this button.", "Hinter diesem Knopf gibt es keine Seite.")));
        }
    });

    server.Get("/signup", [](const httplib::Request&, httplib::Response& res) {
        sendPage(res, 200, html::tr("Sign up", "Mitglied werden"), html::signUp({}));
    });

    auto startSession = [this](httplib::Response& res, int64_t memberId) {
        const std::string token = randomToken();
        store_.createSession(tokenHash(token), memberId, now_() + settings_.sessionSeconds);
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + token +
                                         "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                         std::to_string(settings_.sessionSeconds) +
                                         (settings_.baseUrl.rfind("https:", 0) == 0 ? "; Secure" : ""));
    };

    server.Post("/signup", [=, this](const httplib::Request& req, httplib::Response& res) {
        html::SignUpForm form;
        form.email = trim(param(req, "email"));
        form.nickname = trim(param(req, "nickname"));
        const std::string password = param(req, "password");
        const std::string email = normalizeEmail(form.email);
        if (!isValidEmail(email)) form.errors.push_back(html::tr("Please enter a valid e-mail address of at most 64 characters.", "Bitte gib eine g\xC3\xBCltige E-Mail-Adresse mit h\xC3\xB6\x63hstens 64 Zeichen ein."));
        if (!isValidNickname(form.nickname))
            form.errors.push_back(html::tr("Choose a nickname of 2 to 24 characters, without @, <, > or &.", "W\xC3\xA4hl einen Spitznamen mit 2 bis 24 Zeichen, ohne @, <, > und &."));
        if (!isValidPassword(password))
            form.errors.push_back(html::tr("Choose a password of 6 to 16 characters that you can type in the game (letters, digits, punctuation; Western European letters are fine).", "W\xC3\xA4hl ein Passwort mit 6 bis 16 Zeichen, die du im Spiel tippen kannst (Buchstaben, Ziffern, Satzzeichen; Umlaute gehen)."));
        else if (password != param(req, "password2"))
            form.errors.push_back(html::tr("The two passwords differ.", "Die beiden Passw\xC3\xB6rter sind verschieden."));
        if (form.errors.empty()) {
            const auto hash = hasher_.hash(password);
            if (!hash) throw std::runtime_error("password hash failed (memory)");
            int64_t id = 0;
            switch (store_.addMember(email, form.nickname, *hash, now_(), &id)) {
            case Store::AddResult::Added: {
                note("member " + std::to_string(id) + " signed up");
                startSession(res, id);
                sendPage(res, 200, html::tr("Welcome", "Willkommen"), html::signedUp(form.nickname));
                return;
            }
            case Store::AddResult::EmailTaken:
                form.errors.push_back(html::tr("This address is a member already. Forgot your password? Ask for a new one on the password page.", "Diese Adresse ist schon Mitglied. Passwort vergessen? Hol dir auf der Passwortseite ein neues."));
                break;
            case Store::AddResult::NicknameTaken:
                form.errors.push_back(html::tr("This nickname is taken; please choose another.", "Diesen Spitznamen gibt es schon; bitte w\xC3\xA4hl einen anderen."));
                break;
            }
        }
        note("sign-up refused");
        sendPage(res, 400, html::tr("Sign up", "Mitglied werden"), html::signUp(form));
    });

    // Checks a member name and password; the member when they match.
    auto checkLogin = [this](const std::string& name, const std::string& password) -> std::optional<Member> {
        const auto member = store_.memberByEmail(normalizeEmail(fromGameOrWeb(name)));
        if (!member || !hasher_.verify(member->passwordHash, fromGameOrWeb(password))) return std::nullopt;
        return member;
    };

    auto showMember = [this](httplib::Response& res, const Member& m) {
        html::MemberView view;
        view.nickname = m.nickname;
        view.maskedEmail = maskEmail(m.email);
        view.scores = store_.scoresOf(m.id, 10);
        view.totalScores = store_.scoreCount(m.id);
        TimeRange all;
        if (settings_.closingAt) all.to = *settings_.closingAt;
        view.allTime = store_.standingOf(m.id, all);
        TimeRange month = monthOf(std::min(now_(), all.to - 1));
        month.to = std::min(month.to, all.to);
        view.thisMonth = store_.standingOf(m.id, month);
        int y;
        unsigned mo, d;
        civilFromDays(month.from / 86400, y, mo, d);
        view.monthLabel = html::monthLabel(y, mo);
        res.set_header("Cache-Control", "no-store");
        sendPage(res, 200, html::tr("Member page", "Mitgliedsseite"), html::member(view));
    };

    // The game's member page: checked against the stored hash, then the same page without the
    // password in the address, with a session cookie carrying the login.
    server.Get("/user/default.asp", [=, this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("loginname") || req.has_param("loginpassword")) {
            const auto member = checkLogin(param(req, "loginname"), param(req, "loginpassword"));
            if (!member) {
                note("member page: login refused");
                res.set_header("Cache-Control", "no-store");
                sendPage(res, 403, html::tr("Member page", "Mitgliedsseite"), html::login(html::tr("The member name or the password is wrong.", "Mitgliedsname oder Passwort stimmen nicht.")));
                return;
            }
            startSession(res, member->id);
            note("member " + std::to_string(member->id) + " signed in");
            redirect(res, "/user/default.asp");
            return;
        }
        const std::string token = cookie(req, kSessionCookie);
        if (!token.empty()) {
            if (const auto id = store_.sessionMember(tokenHash(token), now_())) {
                if (const auto member = store_.memberById(*id)) {
                    showMember(res, *member);
                    return;
                }
            }
        }
        res.set_header("Cache-Control", "no-store");
        sendPage(res, 200, html::tr("Member page", "Mitgliedsseite"), html::login(""));
    });

    server.Post("/user/login", [=, this](const httplib::Request& req, httplib::Response& res) {
        const auto member = checkLogin(param(req, "email"), param(req, "password"));
        if (!member) {
            note("login refused");
            sendPage(res, 403, html::tr("Member page", "Mitgliedsseite"), html::login(html::tr("The member name or the password is wrong.", "Mitgliedsname oder Passwort stimmen nicht.")));
            return;
        }
        startSession(res, member->id);
        note("member " + std::to_string(member->id) + " signed in");
        redirect(res, "/user/default.asp");
    });

    server.Post("/user/logout", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = cookie(req, kSessionCookie);
        if (!token.empty()) store_.deleteSession(tokenHash(token));
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
        redirect(res, "/");
    });

    // The password page: a reset by mail. The answer is the same whether or not the address is a
    // member's, so the page tells nobody who is.
    server.Get("/getpass.asp", [](const httplib::Request& req, httplib::Response& res) {
        sendPage(res, 200, html::tr("Password", "Passwort"), html::passwordRequest(fromGameOrWeb(param(req, "mail")), ""));
    });

    server.Post("/getpass.asp", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string email = normalizeEmail(param(req, "mail"));
        if (!isValidEmail(email)) {
            sendPage(res, 400, html::tr("Password", "Passwort"), html::passwordRequest(param(req, "mail"), html::tr("Please enter a valid e-mail address.", "Bitte gib eine g\xC3\xBCltige E-Mail-Adresse ein.")));
            return;
        }
        if (const auto member = store_.memberByEmail(email)) {
            const std::string token = randomToken();
            store_.createReset(tokenHash(token), member->id, now_() + settings_.resetSeconds);
            store_.queueMail(
                "reset", member->email, html::tr("Your new Kruglauf password", "Dein neues Kruglauf-Passwort"),
                html::tr("Hello ", "Hallo ") + member->nickname +
                    html::tr(",\n\nsomeone, probably you, asked for a new password for Kruglauf.\n"
                             "Choose it here within the next hour:\n\n",
                             ",\n\njemand, wahrscheinlich du, hat ein neues Passwort f\xC3\xBCr Kruglauf angefordert.\n"
                             "W\xC3\xA4hl es hier innerhalb der n\xC3\xA4" "chsten Stunde:\n\n") +
                    settings_.baseUrl + "/reset?token=" + token +
                    html::tr("\n\nIf it was not you, ignore this mail; your password stays as it is.\n",
                             "\n\nWarst du es nicht, beachte diese Mail nicht; dein Passwort bleibt, wie es ist.\n"),
                now_());
            if (mailer_) mailer_->poke();
            note("reset queued for member " + std::to_string(member->id));
        } else {
            note("reset for a non-member");
        }
        sendPage(res, 200, html::tr("Password", "Passwort"), html::passwordRequested());
    });

    server.Get("/reset", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = param(req, "token");
        res.set_header("Cache-Control", "no-store");
        if (token.empty() || !store_.resetMember(tokenHash(token), now_())) {
            sendPage(res, 404, html::tr("Password", "Passwort"),
                     html::message(html::tr("This link has expired", "Dieser Link ist abgelaufen"), html::tr("Ask for a new one on the password page.", "Hol dir auf der Passwortseite einen neuen.")));
            return;
        }
        sendPage(res, 200, html::tr("Password", "Passwort"), html::passwordReset(token, {}));
    });

    server.Post("/reset", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = param(req, "token");
        const std::string password = param(req, "password");
        std::vector<std::string> errors;
        if (!isValidPassword(password))
            errors.push_back(html::tr("Choose a password of 6 to 16 characters that you can type in the game.", "W\xC3\xA4hl ein Passwort mit 6 bis 16 Zeichen, die du im Spiel tippen kannst."));
        else if (password != param(req, "password2"))
            errors.push_back(html::tr("The two passwords differ.", "Die beiden Passw\xC3\xB6rter sind verschieden."));
        if (!errors.empty()) {
            sendPage(res, 400, html::tr("Password", "Passwort"), html::passwordReset(token, errors));
            return;
        }
        const auto hash = hasher_.hash(password);
        if (!hash) throw std::runtime_error("password hash failed (memory)");
        const auto member = store_.takeReset(tokenHash(token), now_());
        if (!member) {
            sendPage(res, 404, html::tr("Password", "Passwort"),
                     html::message(html::tr("This link has expired", "Dieser Link ist abgelaufen"), html::tr("Ask for a new one on the password page.", "Hol dir auf der Passwortseite einen neuen.")));
            return;
        }
        store_.setPasswordHash(*member, *hash);
        note("password changed for member " + std::to_string(*member));
        sendPage(res, 200, html::tr("Password", "Passwort"), html::passwordChanged());
    });

    server.Get("/dll/", [](const httplib::Request&, httplib::Response& res) {
        sendPage(res, 200, html::tr("Web library", "Web-Bibliothek"), html::library());
    });

    server.Get("/version.asp", [this](const httplib::Request& req, httplib::Response& res) {
        // The game asks with the version code the server gave it as "gameid".
        const std::string asked = param(req, "gameid");
        int32_t code = 0;
        for (char c : asked) {
            if (c < '0' || c > '9' || code > 100000) {
                code = 0;
                break;
            }
            code = code * 10 + (c - '0');
        }
        sendPage(res, 200, html::tr("Version", "Version"), html::version(code, settings_.newestVersion, settings_.clientUrl));
    });

    // The send-the-game page: the game has asked its player already; the page confirms and queues.
    server.Get("/sendgamefromgame.asp", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string from = normalizeEmail(fromGameOrWeb(param(req, "from")));
        const std::string to = normalizeEmail(fromGameOrWeb(param(req, "to")));
        std::vector<std::string> errors;
        if (!isValidEmail(from)) errors.push_back(html::tr("Your own e-mail address is missing or not valid.", "Deine eigene E-Mail-Adresse fehlt oder ist ung\xC3\xBCltig."));
        if (!isValidEmail(to)) errors.push_back(html::tr("Your friend's e-mail address is missing or not valid.", "Die E-Mail-Adresse deines Freundes fehlt oder ist ung\xC3\xBCltig."));
        if (errors.empty() && from == to) errors.push_back(html::tr("Your friend's address is your own.", "Die Adresse deines Freundes ist deine eigene."));
        if (!errors.empty()) {
            note("send refused");
            sendPage(res, 400, html::tr("Send the game", "Spiel verschicken"), html::gameNotSent(errors));
            return;
        }
        const int64_t now = now_();
        if (!store_.recordGameSend(from, to, now / 86400, now)) {
            note("send repeated today");
            sendPage(res, 200, html::tr("Send the game", "Spiel verschicken"), html::gameAlreadySent(maskEmail(to)));
            return;
        }
        const std::string body =
            html::tr("Hello,\n\n", "Hallo,\n\n") + from +
            html::tr(" thinks you would enjoy Kruglauf, a small arcade game: you are the bartender, the guests are "
                     "thirsty, and the beer has to slide down the right counter.\n\nGet the game here:\n",
                     " meint, Kruglauf k\xC3\xB6nnte dir gefallen, ein kleines Arcade-Spiel: Du stehst hinter der "
                     "Theke, die G\xC3\xA4ste sind durstig, und das Bier muss die richtige Theke hinunterrutschen.\n\n"
                     "Hier gibt es das Spiel:\n") +
            settings_.clientUrl +
            html::tr("\n\nRegister your best scores and see yourself in the standings:\n",
                     "\n\nMelde deine besten Punkte und finde dich in der Bestenliste:\n") +
            settings_.baseUrl + html::tr("/\n\nYou get this mail once because ", "/\n\nDu bekommst diese Mail einmal, weil ") +
            from +
            html::tr(" typed your address into the game. We keep no list of it for anything else.\n",
                     " deine Adresse ins Spiel getippt hat. Wir nutzen sie f\xC3\xBCr nichts anderes.\n");
        const int64_t id =
            store_.queueMail("game", to, from + html::tr(" sends you Kruglauf", " schickt dir Kruglauf"), body, now);
        if (mailer_) mailer_->poke();
        note("game mail " + std::to_string(id) + " queued");
        sendPage(res, 200, html::tr("Send the game", "Spiel verschicken"), html::gameSent(maskEmail(to)));
    });

    // The standings: best score per member, all time or one month, up to the closing date.
    server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
        const int64_t now = now_();
        html::Standings s;
        s.now = now;
        s.closingAt = settings_.closingAt;
        TimeRange range;
        const std::string month = param(req, "month");
        s.heading = html::tr("All time", "Insgesamt");
        s.currentHref = "/";
        if (!month.empty()) {
            const auto r = monthRange(month);
            if (!r) {
                sendPage(res, 404, html::tr("Not found", "Nicht gefunden"), html::message(html::tr("Not found", "Nicht gefunden"), html::tr("There are no standings for that month.", "F\xC3\xBCr diesen Monat gibt es keine Bestenliste.")));
                return;
            }
            range = *r;
            int y = std::stoi(month.substr(0, 4));
            s.heading = html::monthLabel(y, static_cast<unsigned>(std::stoi(month.substr(5, 2))));
            s.currentHref = "/?month=" + month;
        }
        if (settings_.closingAt) range.to = std::min(range.to, *settings_.closingAt);
        s.periods.emplace_back(html::tr("All time", "Insgesamt"), "/");
        // This month and the two before it (or the last three months of a closed competition).
        int64_t anchor = settings_.closingAt ? std::min(now, *settings_.closingAt - 1) : now;
        for (int k = 0; k < 3; ++k) {
            const TimeRange m = monthOf(anchor);
            int y;
            unsigned mo, d;
            civilFromDays(m.from / 86400, y, mo, d);
            s.periods.emplace_back(html::monthLabel(y, mo), "/?month=" + formatMonth(y, mo));
            anchor = m.from - 1;
        }
        s.rows = range.from < range.to ? store_.standings(range, 100) : std::vector<StandingRow>{};
        sendPage(res, 200, html::tr("Standings", "Bestenliste"), html::standings(s));
    });
}
