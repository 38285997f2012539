// Page layout and bodies. Plain HTML forms, no script; the style sheet is inline so that every page
// is one request.
#include "server/Html.h"

#include "server/Text.h"

namespace html {
namespace {
const char* kStyle = R"(
:root{--ink:#2b1a0e;--paper:#fff8ea;--wood:#7a3e12;--foam:#fffdf7;--amber:#f2a900;--line:#e7d3b0}
*{box-sizing:border-box}
body{margin:0;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:var(--ink);background:var(--paper)}
header{background:var(--wood);color:var(--foam);padding:.6rem 1rem;display:flex;flex-wrap:wrap;align-items:center;gap:.4rem 1.2rem}
header a{color:var(--foam);text-decoration:none}
.brand{font-weight:700;font-size:1.3rem;letter-spacing:.02em}
.brand span{color:var(--amber)}
nav{display:flex;flex-wrap:wrap;gap:.2rem 1rem}
nav a{opacity:.9}nav a:hover{opacity:1;text-decoration:underline}
main{max-width:44rem;margin:0 auto;padding:1rem}
h1{font-size:1.6rem;margin:.6rem 0 .8rem}
h2{font-size:1.2rem;margin:1.2rem 0 .6rem}
table{width:100%;border-collapse:collapse;background:var(--foam);border:1px solid var(--line)}
th,td{padding:.45rem .6rem;text-align:left;border-bottom:1px solid var(--line)}
th{background:#f6e6c6}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
td.date{white-space:nowrap}
tr.me td{background:#fff0c2;font-weight:600}
.tabs{display:flex;flex-wrap:wrap;gap:.4rem;margin:.2rem 0 1rem}
.tabs a{padding:.25rem .7rem;border:1px solid var(--line);border-radius:1rem;background:var(--foam);color:var(--wood);text-decoration:none}
.tabs a.on{background:var(--wood);color:var(--foam);border-color:var(--wood)}
form{background:var(--foam);border:1px solid var(--line);border-radius:.5rem;padding:1rem;max-width:26rem}
form.plain{background:none;border:0;padding:0}
label{display:block;font-weight:600;margin:.6rem 0 .2rem}
input{width:100%;padding:.5rem;font:inherit;border:1px solid #c9ad80;border-radius:.3rem;background:#fff}
button{margin-top:1rem;padding:.55rem 1.2rem;font:inherit;font-weight:600;color:var(--ink);background:var(--amber);border:0;border-radius:.3rem;cursor:pointer}
.hint{font-size:.9rem;color:#6b5540}
.errors{margin:0 0 1rem;background:#fde2dc;border:1px solid #e6a596;border-radius:.4rem;padding:.5rem 1rem;color:#7a1d0b}
.note{background:#eef6e4;border:1px solid #b9d69a;border-radius:.4rem;padding:.6rem 1rem}
.big{font-size:2rem;font-weight:700;color:var(--wood)}
footer{max-width:44rem;margin:1.5rem auto;padding:0 1rem;font-size:.85rem;color:#6b5540}
@media (max-width:30rem){th,td{padding:.35rem .4rem}h1{font-size:1.35rem}td.date{font-size:.85rem}}
)";

std::string e(const std::string& text) { return htmlEscape(text); }

std::string errorList(const std::vector<std::string>& errors)
{
    if (errors.empty()) return "";
    std::string out = "<div class=\"errors\" role=\"alert\"><ul>";
    for (const auto& m : errors) out += "<li>" + e(m) + "</li>";
    return out + "</ul></div>";
}

const char* kMonths[] = {"January", "February", "March", "April", "May", "June",
                         "July", "August", "September", "October", "November", "December"};
}  // namespace

std::string page(const std::string& title, const std::string& body)
{
    std::string out;
    out.reserve(body.size() + 4096);
    out += "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>";
    out += e(title);
    out += " \xE2\x80\x93 Kruglauf</title><style>";
    out += kStyle;
    out += "</style></head><body><header><a class=\"brand\" href=\"/\">Krug<span>lauf</span></a><nav>"
           "<a href=\"/\">Standings</a><a href=\"/signup\">Sign up</a><a href=\"/user/default.asp\">My page</a>"
           "</nav></header><main>";
    out += body;
    out += "</main><footer>Serve the guests, register your best score from the game, and see yourself in the "
           "standings.</footer></body></html>\n";
    return out;
}

std::string standings(const Standings& s)
{
    std::string out = "<h1>Standings: " + e(s.heading) + "</h1><div class=\"tabs\">";
    for (const auto& [label, href] : s.periods)
        out += "<a href=\"" + e(href) + "\"" + (href == s.currentHref ? " class=\"on\"" : "") + ">" + e(label) + "</a>";
    out += "</div>";
    if (s.closingAt) {
        const std::string day = formatDate(*s.closingAt - 1);
        if (s.now < *s.closingAt)
            out += "<p class=\"note\">The competition closes on " + e(day) + " (UTC); scores registered until "
                   "then count.</p>";
        else
            out += "<p class=\"note\">The competition closed on " + e(day) + ". These are the final standings.</p>";
    }
    if (s.rows.empty()) {
        out += "<p>No scores yet. Play a game and register your score: the first place is free.</p>";
        return out;
    }
    out += "<table><thead><tr><th class=\"num\">Place</th><th>Player</th><th class=\"num\">Best score</th>"
           "<th>Reached</th></tr></thead><tbody>";
    for (const auto& r : s.rows) {
        out += "<tr><td class=\"num\">" + std::to_string(r.place) + "</td><td>" + e(r.nickname) +
               "</td><td class=\"num\">" + std::to_string(r.best) + "</td><td class=\"date\">" + e(formatDate(r.reachedAt)) +
               "</td></tr>";
    }
    out += "</tbody></table>";
    return out;
}

std::string signUp(const SignUpForm& f)
{
    return "<h1>Become a member</h1><p>As a member you can register your best scores from the game and take part "
           "in the competition. Your e-mail address is your member name in the game; it is never shown to others. "
           "The standings show your nickname.</p>" +
           errorList(f.errors) +
           "<form method=\"post\" action=\"/signup\">"
           "<label for=\"email\">E-mail address (your member name)</label>"
           "<input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required autocomplete=\"email\" value=\"" +
           e(f.email) +
           "\"><label for=\"nickname\">Nickname for the standings</label>"
           "<input id=\"nickname\" name=\"nickname\" maxlength=\"24\" required autocomplete=\"nickname\" value=\"" +
           e(f.nickname) +
           "\"><label for=\"password\">Password</label>"
           "<input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" maxlength=\"16\" required "
           "autocomplete=\"new-password\"><p class=\"hint\">6 to 16 characters: the game takes at most 16.</p>"
           "<label for=\"password2\">Password again</label>"
           "<input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"6\" maxlength=\"16\" required "
           "autocomplete=\"new-password\"><button type=\"submit\">Sign up</button></form>";
}

std::string signedUp(const std::string& nickname)
{
    return "<h1>Welcome, " + e(nickname) +
           "!</h1><p class=\"note\">You are a member now. Back in the game, register your score with your e-mail "
           "address and the password you chose.</p><p><a href=\"/user/default.asp\">Go to your member page</a> "
           "&middot; <a href=\"/\">See the standings</a></p>";
}

std::string member(const MemberView& v)
{
    std::string out = "<h1>Hello, " + e(v.nickname) + "</h1><p class=\"hint\">Signed in as " + e(v.maskedEmail) +
                      ".</p>";
    if (v.scores.empty()) {
        out += "<p>You have not registered a score yet. Play a game and register it from the game's menu.</p>";
    } else {
        out += "<p>Your best score: <span class=\"big\">" + std::to_string(v.scores.front().score) + "</span></p><p>";
        if (v.allTime) out += "Place " + std::to_string(v.allTime->place) + " of all time";
        if (v.thisMonth)
            out += std::string(v.allTime ? " &middot; " : "") + "place " + std::to_string(v.thisMonth->place) + " in " +
                   e(v.monthLabel);
        out += "</p><h2>Your best scores</h2><table><thead><tr><th class=\"num\">#</th><th class=\"num\">Score</th>"
               "<th>Registered</th></tr></thead><tbody>";
        int n = 0;
        for (const auto& s : v.scores)
            out += "<tr><td class=\"num\">" + std::to_string(++n) + "</td><td class=\"num\">" +
                   std::to_string(s.score) + "</td><td class=\"date\">" + e(formatDateTime(s.createdAt)) + " UTC</td></tr>";
        out += "</tbody></table><p class=\"hint\">" + std::to_string(v.totalScores) + " score" +
               (v.totalScores == 1 ? "" : "s") + " registered in all.</p>";
    }
    out += "<form class=\"plain\" method=\"post\" action=\"/user/logout\"><button type=\"submit\">Sign out</button></form>";
    return out;
}

std::string login(const std::string& message)
{
    std::string out = "<h1>Member page</h1>";
    if (!message.empty()) out += errorList({message});
    out += "<form method=\"post\" action=\"/user/login\">"
           "<label for=\"email\">E-mail address</label>"
           "<input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required autocomplete=\"username\">"
           "<label for=\"password\">Password</label>"
           "<input id=\"password\" name=\"password\" type=\"password\" maxlength=\"16\" required "
           "autocomplete=\"current-password\"><button type=\"submit\">Sign in</button></form>"
           "<p><a href=\"/getpass.asp\">Forgot your password?</a> &middot; <a href=\"/signup\">Become a member</a></p>";
    return out;
}

std::string passwordRequest(const std::string& email, const std::string& message)
{
    std::string out = "<h1>Forgot your password?</h1><p>We send a link to your e-mail address with which you can "
                      "choose a new password.</p>";
    if (!message.empty()) out += errorList({message});
    out += "<form method=\"post\" action=\"/getpass.asp\"><label for=\"mail\">E-mail address</label>"
           "<input id=\"mail\" name=\"mail\" type=\"email\" maxlength=\"64\" required autocomplete=\"email\" value=\"" +
           e(email) + "\"><button type=\"submit\">Send the link</button></form>";
    return out;
}

std::string passwordRequested()
{
    return "<h1>Check your mail</h1><p class=\"note\">If that address belongs to a member, a mail with a link to "
           "choose a new password is on its way. The link works for one hour.</p>";
}

std::string passwordReset(const std::string& token, const std::vector<std::string>& errors)
{
    return "<h1>Choose a new password</h1>" + errorList(errors) +
           "<form method=\"post\" action=\"/reset\"><input type=\"hidden\" name=\"token\" value=\"" + e(token) +
           "\"><label for=\"password\">New password</label>"
           "<input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" maxlength=\"16\" required "
           "autocomplete=\"new-password\"><label for=\"password2\">New password again</label>"
           "<input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"6\" maxlength=\"16\" required "
           "autocomplete=\"new-password\"><button type=\"submit\">Save</button></form>";
}

std::string passwordChanged()
{
    return "<h1>Password changed</h1><p class=\"note\">Use your new password in the game and on your "
           "<a href=\"/user/default.asp\">member page</a>.</p>";
}

std::string library()
{
    return "<h1>The game could not go online</h1><p>Kruglauf talks to the score server through the system's web "
           "library, libcurl, and could not start it. Install it (on Debian and Ubuntu: <code>sudo apt install "
           "libcurl4</code>), check that this computer is online, and register your score again from the game's "
           "menu.</p>";
}

std::string version(int32_t asked, int32_t newest, const std::string& clientUrl)
{
    if (newest <= 1 || asked < newest)
        return "<h1>Your game is up to date</h1><p>There is no newer version of Kruglauf than yours.</p>";
    return "<h1>A new version of Kruglauf</h1><p class=\"note\">Version " + std::to_string(newest) +
           " is out. Get it at <a href=\"" + e(clientUrl) + "\">" + e(clientUrl) +
           "</a>; your member name and your scores stay as they are.</p>";
}

std::string gameSent(const std::string& maskedFriend)
{
    return "<h1>The game is on its way</h1><p class=\"note\">We are sending Kruglauf to " + e(maskedFriend) +
           ", naming you as the friend who recommends it.</p><p><a href=\"/\">See the standings</a></p>";
}

std::string gameAlreadySent(const std::string& maskedFriend)
{
    return "<h1>Already sent today</h1><p class=\"note\">You have sent the game to " + e(maskedFriend) +
           " today already; we mail a friend at most once a day.</p>";
}

std::string gameNotSent(const std::vector<std::string>& errors)
{
    return "<h1>The game was not sent</h1>" + errorList(errors) +
           "<p>Go back to the game and try again with both addresses.</p>";
}

std::string monthLabel(int year, unsigned month)
{
    return std::string(kMonths[month - 1]) + " " + std::to_string(year);
}

std::string message(const std::string& heading, const std::string& text)
{
    return "<h1>" + e(heading) + "</h1><p>" + e(text) + "</p>";
}

}  // namespace html

