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
footer a{color:var(--wood)}
@media (max-width:30rem){th,td{padding:.35rem .4rem}h1{font-size:1.35rem}td.date{font-size:.85rem}}
)";

std::string e(const std::string& text) { return htmlEscape(text); }

thread_local Lang current = Lang::En;
thread_local std::string languageLinkPath = "/";

std::string errorList(const std::vector<std::string>& errors)
{
    if (errors.empty()) return "";
    std::string out = "<div class=\"errors\" role=\"alert\"><ul>";
    for (const auto& m : errors) out += "<li>" + e(m) + "</li>";
    return out + "</ul></div>";
}

const char* kMonths[] = {"January", "February", "March", "April", "May", "June",
                         "July", "August", "September", "October", "November", "December"};
const char* kMonate[] = {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni",
                         "Juli", "August", "September", "Oktober", "November", "Dezember"};
}  // namespace

void setLanguage(Lang lang) { current = lang; }
void setLanguageLinkPath(const std::string& path) { languageLinkPath = path; }
Lang language() { return current; }
const char* tr(const char* en, const char* de) { return current == Lang::De ? de : en; }

std::string page(const std::string& title, const std::string& body)
{
    std::string out;
    out.reserve(body.size() + 4096);
    out += std::string("<!doctype html>\n<html lang=\"") + tr("en", "de") +
           "\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>";
    out += e(title);
    out += " \xE2\x80\x93 Kruglauf</title><style>";
    out += kStyle;
    out += "</style></head><body><header><a class=\"brand\" href=\"/\">Krug<span>lauf</span></a><nav>";
    out += std::string("<a href=\"/\">") + tr("Standings", "Bestenliste") + "</a><a href=\"/signup\">" +
           tr("Sign up", "Mitglied werden") + "</a><a href=\"/user/default.asp\">" + tr("My page", "Meine Seite") +
           "</a></nav></header><main>";
    out += body;
    out += std::string("</main><footer>") +
           tr("Serve the guests, register your best score from the game, and see yourself in the standings.",
              "Bedien die G\xC3\xA4ste, melde deinen besten Punktestand aus dem Spiel und finde dich in der "
              "Bestenliste.") +
           " <a href=\"" + e(languageLinkPath) + "?lang=de\" hreflang=\"de\">Deutsch</a> &middot; <a href=\"" +
           e(languageLinkPath) + "?lang=en\" hreflang=\"en\">English</a></footer></body></html>\n";
    return out;
}

std::string standings(const Standings& s)
{
    std::string out = std::string("<h1>") + tr("Standings: ", "Bestenliste: ") + e(s.heading) +
                      "</h1><div class=\"tabs\">";
    for (const auto& [label, href] : s.periods)
        out += "<a href=\"" + e(href) + "\"" + (href == s.currentHref ? " class=\"on\"" : "") + ">" + e(label) + "</a>";
    out += "</div>";
    if (s.closingAt) {
        const std::string day = formatDate(*s.closingAt - 1);
        if (s.now < *s.closingAt)
            out += std::string("<p class=\"note\">") +
                   tr("The competition closes on ", "Der Wettbewerb endet am ") + e(day) +
                   tr(" (UTC); scores registered until then count.",
                      " (UTC); es z\xC3\xA4hlen die bis dahin gemeldeten Punkte.") + "</p>";
        else
            out += std::string("<p class=\"note\">") + tr("The competition closed on ", "Der Wettbewerb endete am ") +
                   e(day) + tr(". These are the final standings.", ". Das ist die endg\xC3\xBCltige Bestenliste.") +
                   "</p>";
    }
    if (s.rows.empty()) {
        out += std::string("<p>") +
               tr("No scores yet. Play a game and register your score: the first place is free.",
                  "Noch keine Punkte. Spiel eine Runde und melde deinen Punktestand: Platz 1 ist noch frei.") +
               "</p>";
        return out;
    }
    out += std::string("<table><thead><tr><th class=\"num\">") + tr("Place", "Platz") + "</th><th>" +
           tr("Player", "Spieler") + "</th><th class=\"num\">" + tr("Best score", "Bestwert") + "</th><th>" +
           tr("Reached", "Erreicht") + "</th></tr></thead><tbody>";
    for (const auto& r : s.rows) {
        out += "<tr><td class=\"num\">" + std::to_string(r.place) + "</td><td>" + e(r.nickname) +
               "</td><td class=\"num\">" + std::to_string(r.best) + "</td><td class=\"date\">" +
               e(formatDate(r.reachedAt)) + "</td></tr>";
    }
    out += "</tbody></table>";
    return out;
}

std::string signUp(const SignUpForm& f)
{
    return std::string("<h1>") + tr("Become a member", "Mitglied werden") + "</h1><p>" +
           tr("As a member you can register your best scores from the game and take part in the competition. Your "
              "e-mail address is your member name in the game; it is never shown to others. The standings show your "
              "nickname.",
              "Als Mitglied meldest du deine besten Punkte aus dem Spiel und nimmst am Wettbewerb teil. Deine "
              "E-Mail-Adresse ist dein Mitgliedsname im Spiel; andere sehen sie nie. In der Bestenliste steht dein "
              "Spitzname.") +
           "</p>" + errorList(f.errors) +
           "<form method=\"post\" action=\"/signup\"><label for=\"email\">" +
           tr("E-mail address (your member name)", "E-Mail-Adresse (dein Mitgliedsname)") +
           "</label><input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required "
           "autocomplete=\"email\" value=\"" +
           e(f.email) + "\"><label for=\"nickname\">" + tr("Nickname for the standings", "Spitzname f\xC3\xBCr die Bestenliste") +
           "</label><input id=\"nickname\" name=\"nickname\" maxlength=\"24\" required autocomplete=\"nickname\" "
           "value=\"" +
           e(f.nickname) + "\"><label for=\"password\">" + tr("Password", "Passwort") +
           "</label><input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><p class=\"hint\">" +
           tr("6 to 16 characters: the game takes at most 16.", "6 bis 16 Zeichen: das Spiel nimmt h\xC3\xB6" "chstens 16.") +
           "</p><label for=\"password2\">" + tr("Password again", "Passwort noch einmal") +
           "</label><input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><button type=\"submit\">" + tr("Sign up", "Mitglied werden") +
           "</button></form>";
}

std::string signedUp(const std::string& nickname)
{
    return std::string("<h1>") + tr("Welcome, ", "Willkommen, ") + e(nickname) + "!</h1><p class=\"note\">" +
           tr("You are a member now. Back in the game, register your score with your e-mail address and the "
              "password you chose.",
              "Du bist jetzt Mitglied. Melde im Spiel deinen Punktestand mit deiner E-Mail-Adresse und dem "
              "gew\xC3\xA4hlten Passwort.") +
           "</p><p><a href=\"/user/default.asp\">" + tr("Go to your member page", "Zu deiner Mitgliedsseite") +
           "</a> &middot; <a href=\"/\">" + tr("See the standings", "Zur Bestenliste") + "</a></p>";
}

std::string member(const MemberView& v)
{
    std::string out = std::string("<h1>") + tr("Hello, ", "Hallo, ") + e(v.nickname) + "</h1><p class=\"hint\">" +
                      tr("Signed in as ", "Angemeldet als ") + e(v.maskedEmail) + ".</p>";
    if (v.scores.empty()) {
        out += std::string("<p>") +
               tr("You have not registered a score yet. Play a game and register it from the game's menu.",
                  "Du hast noch keinen Punktestand gemeldet. Spiel eine Runde und melde ihn \xC3\xBC" "ber das Men\xC3\xBC "
                  "des Spiels.") +
               "</p>";
    } else {
        out += std::string("<p>") + tr("Your best score: ", "Dein Bestwert: ") + "<span class=\"big\">" +
               std::to_string(v.scores.front().score) + "</span></p><p>";
        if (v.allTime) out += tr("Place ", "Platz ") + std::to_string(v.allTime->place) + tr(" of all time", " insgesamt");
        if (v.thisMonth)
            out += std::string(v.allTime ? " &middot; " : "") + tr("place ", "Platz ") +
                   std::to_string(v.thisMonth->place) + tr(" in ", " im ") + e(v.monthLabel);
        out += std::string("</p><h2>") + tr("Your best scores", "Deine besten Punkte") +
               "</h2><table><thead><tr><th class=\"num\">#</th><th class=\"num\">" + tr("Score", "Punkte") +
               "</th><th>" + tr("Registered", "Gemeldet") + "</th></tr></thead><tbody>";
        int n = 0;
        for (const auto& s : v.scores)
            out += "<tr><td class=\"num\">" + std::to_string(++n) + "</td><td class=\"num\">" +
                   std::to_string(s.score) + "</td><td class=\"date\">" + e(formatDateTime(s.createdAt)) +
                   " UTC</td></tr>";
        out += "</tbody></table><p class=\"hint\">" + std::to_string(v.totalScores) +
               (v.totalScores == 1 ? tr(" score registered in all.", " Punktestand gemeldet.")
                                   : tr(" scores registered in all.", " Punktest\xC3\xA4nde gemeldet.")) +
               "</p>";
    }
    out += std::string("<form class=\"plain\" method=\"post\" action=\"/user/logout\"><button type=\"submit\">") +
           tr("Sign out", "Abmelden") + "</button></form>";
    return out;
}

std::string login(const std::string& message)
{
    std::string out = std::string("<h1>") + tr("Member page", "Mitgliedsseite") + "</h1>";
    if (!message.empty()) out += errorList({message});
    out += std::string("<form method=\"post\" action=\"/user/login\"><label for=\"email\">") +
           tr("E-mail address", "E-Mail-Adresse") +
           "</label><input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required "
           "autocomplete=\"username\"><label for=\"password\">" + tr("Password", "Passwort") +
           "</label><input id=\"password\" name=\"password\" type=\"password\" maxlength=\"16\" required "
           "autocomplete=\"current-password\"><button type=\"submit\">" + tr("Sign in", "Anmelden") +
           "</button></form><p><a href=\"/getpass.asp\">" + tr("Forgot your password?", "Passwort vergessen?") +
           "</a> &middot; <a href=\"/signup\">" + tr("Become a member", "Mitglied werden") + "</a></p>";
    return out;
}

std::string passwordRequest(const std::string& email, const std::string& message)
{
    std::string out = std::string("<h1>") + tr("Forgot your password?", "Passwort vergessen?") + "</h1><p>" +
                      tr("We send a link to your e-mail address with which you can choose a new password.",
                         "Wir schicken dir einen Link an deine E-Mail-Adresse, mit dem du ein neues Passwort "
                         "w\xC3\xA4hlst.") +
                      "</p>";
    if (!message.empty()) out += errorList({message});
    out += std::string("<form method=\"post\" action=\"/getpass.asp\"><label for=\"mail\">") +
           tr("E-mail address", "E-Mail-Adresse") +
           "</label><input id=\"mail\" name=\"mail\" type=\"email\" maxlength=\"64\" required autocomplete=\"email\" "
           "value=\"" +
           e(email) + "\"><button type=\"submit\">" + tr("Send the link", "Link schicken") + "</button></form>";
    return out;
}

std::string passwordRequested()
{
    return std::string("<h1>") + tr("Check your mail", "Schau in dein Postfach") + "</h1><p class=\"note\">" +
           tr("If that address belongs to a member, a mail with a link to choose a new password is on its way. The "
              "link works for one hour.",
              "Wenn die Adresse einem Mitglied geh\xC3\xB6rt, ist eine Mail mit einem Link f\xC3\xBCr ein neues "
              "Passwort unterwegs. Der Link gilt eine Stunde.") +
           "</p>";
}

std::string passwordReset(const std::string& token, const std::vector<std::string>& errors)
{
    return std::string("<h1>") + tr("Choose a new password", "Neues Passwort w\xC3\xA4hlen") + "</h1>" +
           errorList(errors) + "<form method=\"post\" action=\"/reset\"><input type=\"hidden\" name=\"token\" value=\"" +
           e(token) + "\"><label for=\"password\">" + tr("New password", "Neues Passwort") +
           "</label><input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><label for=\"password2\">" +
           tr("New password again", "Neues Passwort noch einmal") +
           "</label><input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><button type=\"submit\">" + tr("Save", "Speichern") +
           "</button></form>";
}

std::string passwordChanged()
{
    return std::string("<h1>") + tr("Password changed", "Passwort ge\xC3\xA4ndert") + "</h1><p class=\"note\">" +
           tr("Use your new password in the game and on your ", "Nimm dein neues Passwort im Spiel und auf deiner ") +
           "<a href=\"/user/default.asp\">" + tr("member page", "Mitgliedsseite") + "</a>.</p>";
}

std::string library()
{
    return std::string("<h1>") + tr("The game could not go online", "Das Spiel kam nicht ins Internet") + "</h1><p>" +
           tr("Kruglauf talks to the score server through the system's web library, libcurl, and could not start "
              "it. Install it (on Debian and Ubuntu: ",
              "Kruglauf spricht \xC3\xBC" "ber die Web-Bibliothek des Systems, libcurl, mit dem Punkteserver und "
              "konnte sie nicht starten. Installiere sie (unter Debian und Ubuntu: ") +
           "<code>sudo apt install libcurl4</code>" +
           tr("), check that this computer is online, and register your score again from the game's menu.",
              "), pr\xC3\xBC" "fe, ob der Rechner online ist, und melde deinen Punktestand noch einmal \xC3\xBC" "ber "
              "das Men\xC3\xBC des Spiels.") +
           "</p>";
}

std::string version(int32_t asked, int32_t newest, const std::string& clientUrl)
{
    if (newest <= 1 || asked < newest)
        return std::string("<h1>") + tr("Your game is up to date", "Dein Spiel ist aktuell") + "</h1><p>" +
               tr("There is no newer version of Kruglauf than yours.", "Es gibt keine neuere Version von Kruglauf.") +
               "</p>";
    return std::string("<h1>") + tr("A new version of Kruglauf", "Eine neue Version von Kruglauf") +
           "</h1><p class=\"note\">Version " + std::to_string(newest) + tr(" is out. Get it at ", " ist da. Du bekommst sie unter ") +
           "<a href=\"" + e(clientUrl) + "\">" + e(clientUrl) + "</a>" +
           tr("; your member name and your scores stay as they are.", "; dein Mitgliedsname und deine Punkte bleiben.") +
           "</p>";
}

std::string gameSent(const std::string& maskedFriend)
{
    return std::string("<h1>") + tr("The game is on its way", "Das Spiel ist unterwegs") + "</h1><p class=\"note\">" +
           tr("We are sending Kruglauf to ", "Wir schicken Kruglauf an ") + e(maskedFriend) +
           tr(", naming you as the friend who recommends it.", " und nennen dich als den, der es empfiehlt.") +
           "</p><p><a href=\"/\">" + tr("See the standings", "Zur Bestenliste") + "</a></p>";
}

std::string gameAlreadySent(const std::string& maskedFriend)
{
    return std::string("<h1>") + tr("Already sent today", "Heute schon verschickt") + "</h1><p class=\"note\">" +
           tr("You have sent the game to ", "Du hast das Spiel heute schon an ") + e(maskedFriend) +
           tr(" today already; we mail a friend at most once a day.",
              " geschickt; wir schreiben jedem Freund h\xC3\xB6" "chstens einmal am Tag.") +
           "</p>";
}

std::string gameNotSent(const std::vector<std::string>& errors)
{
    return std::string("<h1>") + tr("The game was not sent", "Das Spiel wurde nicht verschickt") + "</h1>" +
           errorList(errors) + "<p>" +
           tr("Go back to the game and try again with both addresses.",
              "Geh zur\xC3\xBC" "ck ins Spiel und versuch es noch einmal mit beiden Adressen.") +
           "</p>";
}

std::string monthLabel(int year, unsigned month)
{
    return std::string(current == Lang::De ? kMonate[month - 1] : kMonths[month - 1]) + " " + std::to_string(year);
}

std::string message(const std::string& heading, const std::string& text)
{
    return "<h1>" + e(heading) + "</h1><p>" + e(text) + "</p>";
}

}  // namespace html
