// Rendering the views. Plain HTML forms, no script; the style sheet is inline so that every page
// is one request.
#include "server/Views.h"

#include "server/Text.h"

namespace views {
namespace {
// Turns view structs into complete HTML pages in the visitor's language. A render overload takes
// the language's table and one view and returns the body; page() then sets that body into the
// common frame and hands back the finished string. Literals marked _html go out as written, while
// texts and view values are escaped on the way, so markup passed as an ordinary string would show
// up as visible characters. The functions keep no state between calls and read only their
// arguments, so masked addresses, notices and error messages must be ready in the view. The style
// sheet is markup too, since escaping would damage its quoted font name.
constexpr html::Markup kStyle = R"(
:root{--ink:#2b1a0e;--paper:#fff8ea;--wood:#7a3e12;--foam:#fffdf7;--amber:#f2a900;--line:#e7d3b0}
*{box-sizing:border-box}
body{margin:0;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:var(--ink);background:var(--paper)}
a{color:var(--wood)}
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
.pages{display:flex;justify-content:space-between}
.tabs{display:flex;flex-wrap:wrap;gap:.4rem;margin:.2rem 0 1rem}
.tabs a{padding:.25rem .7rem;border:1px solid var(--line);border-radius:1rem;background:var(--foam);color:var(--wood);text-decoration:none}
.tabs a.on{background:var(--wood);color:var(--foam);border-color:var(--wood)}
form{background:var(--foam);border:1px solid var(--line);border-radius:.5rem;padding:1rem;max-width:26rem}
form.plain{background:none;border:0;padding:0}
label{display:block;font-weight:600;margin:.6rem 0 .2rem}
input{width:100%;padding:.5rem;font:inherit;border:1px solid #c9ad80;border-radius:.3rem;background:#fff}
button.danger{background:#b3261e;color:#fff}
button{margin-top:1rem;padding:.55rem 1.2rem;font:inherit;font-weight:600;color:var(--ink);background:var(--amber);border:0;border-radius:.3rem;cursor:pointer}
.hint{font-size:.9rem;color:#6b5540}
.errors{margin:0 0 1rem;background:#fde2dc;border:1px solid #e6a596;border-radius:.4rem;padding:.5rem 1rem;color:#7a1d0b}
.note{background:#eef6e4;border:1px solid #b9d69a;border-radius:.4rem;padding:.6rem 1rem}
.big{font-size:2rem;font-weight:700;color:var(--wood)}
footer{max-width:44rem;margin:1.5rem auto;padding:0 1rem;font-size:.85rem;color:#6b5540}
footer a{color:var(--wood)}
@media (max-width:30rem){main{padding:1rem .75rem}table{font-size:.9rem}th,td{padding:.35rem .25rem}h1{font-size:1.35rem}td.date{font-size:.8rem}td.when{white-space:normal}}
)"_html;

using html::Html;

// An empty list gives an empty Html, so callers can stream the result without asking first. The
// messages are plain text and are escaped here. The alert role lets screen readers announce the
// box.
Html errorList(const std::vector<std::string>& errors)
{
    Html out;
    if (errors.empty()) return out;
    out << "<div class=\"errors\" role=\"alert\"><ul>"_html;
    // One list item for each message, in the order given; an empty string would still make an
    // empty bullet.
    for (const auto& m : errors) out << "<li>"_html << m << "</li>"_html;
    out << "</ul></div>"_html;
    return out;
}

// A mailed link's page: what it will do, and one button that posts the link's token to `action`
// (opening the link changes nothing; mail scanners follow links).
Html tokenConfirmation(const Text& title, const Text& question, const html::Markup& action, const std::string& token,
                       const Text& button)
{
    Html out;
    // The action has the type Markup, so callers pass a literal that goes out unescaped. The token
    // is an ordinary string and is escaped, which keeps a quote in it from ending the value
    // attribute early.
    out << "<h1>"_html << title << "</h1><p>"_html << question << "</p><form method=\"post\" action=\""_html << action
        << "\"><input type=\"hidden\" name=\"token\" value=\""_html << token << "\"><button type=\"submit\">"_html
        << button << "</button></form>"_html;
    return out;
}
}  // namespace

// The title is escaped, while the body is already Html and goes in as markup. languageLinkPath
// must come without a query of its own, because "?lang=de" is appended directly: "/signup" becomes
// "/signup?lang=de".
std::string page(const Texts& t, const std::string& title, const Html& body, const std::string& languageLinkPath)
{
    Html out;
    // Adjacent literals are joined before the _html suffix applies, so one suffix on the last
    // piece covers the whole run. The charset declaration matches the UTF-8 bytes of the texts.
    out << "<!doctype html>\n<html lang=\""_html << t.htmlLang
        << "\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>"_html
        << title << " \xE2\x80\x93 Kruglauf</title><style>"_html << kStyle
        << "</style></head><body><header><a class=\"brand\" href=\"/\">Krug<span>lauf</span></a><nav>"_html
        << "<a href=\"/\">"_html << t.navStandings << "</a><a href=\"/signup\">"_html << t.navSignUp
        << "</a><a href=\"/user/default.asp\">"_html << t.navMyPage << "</a></nav></header><main>"_html << body
        << "</main><footer>"_html << t.footer << " <a href=\""_html << languageLinkPath
        << "?lang=de\" hreflang=\"de\">Deutsch</a> &middot; <a href=\""_html << languageLinkPath
        << "?lang=en\" hreflang=\"en\">English</a></footer></body></html>\n"_html;
    return out.str();
}

// The month counts from 1 to 12. Anything else reads outside the table, and 0 wraps round to a
// huge unsigned index.
std::string monthLabel(const Texts& t, int year, unsigned month)
{
    // Month 12 of 2026 reads months[11] and gives "Dezember 2026" in German. str() makes a
    // std::string first, because two character pointers can't be added.
    return t.months[month - 1].str() + " " + std::to_string(year);
}

// The year is the one the ISO week belongs to, which can differ from the calendar year near New
// Year: 1 January 2027 lies in week 53 of 2026.
std::string weekLabel(const Texts& t, int isoYear, unsigned week)
{
    // Word order and punctuation come from the language's table; in German, week 53 of 2026 reads
    // "Woche 53, 2026".
    return t.weekBefore.str() + std::to_string(week) + t.weekAfter.str() + std::to_string(isoYear);
}

// Heading and text arrive in the right language already, so the table goes unused. The parameter
// stays so that this overload is called like the others.
Html render(const Texts&, const Message& v)
{
    Html out;
    out << "<h1>"_html << v.heading << "</h1><p>"_html << v.text << "</p>"_html;
    return out;
}

// Rows of places; the member `mine` (0: nobody) is marked.
Html standingsTable(const Texts& t, const std::vector<StandingRow>& rows, int64_t mine)
{
    // Shared by the standings page and the places around a member. With no rows it would give a
    // bare header, so both callers test for that first.
    Html out;
    out << "<table><thead><tr><th class=\"num\">"_html << t.colPlace << "</th><th>"_html << t.colPlayer
        << "</th><th class=\"num\">"_html << t.colBest << "</th><th>"_html << t.colReached
        << "</th></tr></thead><tbody>"_html;
    // The place is taken from the row and not counted here, so the table also works for a later
    // page or a slice from the middle of a board. The choice of row tag needs its parentheses,
    // because << binds tighter than the conditional operator.
    for (const auto& r : rows)
        out << (r.memberId == mine ? "<tr class=\"me\">"_html : "<tr>"_html) << "<td class=\"num\">"_html << r.place
            << "</td><td>"_html << r.nickname << "</td><td class=\"num\">"_html << r.best
            << "</td><td class=\"date\">"_html << formatDate(r.reachedAt) << "</td></tr>"_html;
    out << "</tbody></table>"_html;
    return out;
}

// The order matters: tabs and notes are written before the test for empty rows, so a period
// without scores still shows its closing date and lets the visitor move to another period.
Html render(const Texts& t, const Standings& s)
{
    Html out;
    out << "<h1>"_html << t.standingsHeading << s.heading << "</h1><div class=\"tabs\">"_html;
    // Each period is a label with its link. The current one is found by comparing links, so
    // currentHref must be spelled exactly like the entry in periods; otherwise no tab is
    // highlighted.
    for (const auto& [label, href] : s.periods) {
        out << "<a href=\""_html << href << "\""_html;
        if (href == s.currentHref) out << " class=\"on\""_html;
        out << ">"_html << label << "</a>"_html;
    }
    out << "</div>"_html;
    if (s.playInBrowser) out << "<p class=\"play\"><a href=\"/play/\">"_html << t.playInBrowser << "</a></p>"_html;
    // A board without a closing time gets no note about an end.
    if (s.closingAt) {
        // The closing time is the first second that no longer counts, so one second is taken off
        // to name the last day that does. A closing time of 2027-01-01 00:00 UTC is shown as
        // 2026-12-31.
        const std::string day = formatDate(*s.closingAt - 1);
        // At the closing second itself the competition already counts as closed. The current time
        // comes with the view, so the same view gives the same page whenever it is rendered.
        if (s.now < *s.closingAt)
            out << "<p class=\"note\">"_html << t.closesOn << day << t.closesOnAfter << "</p>"_html;
        else
            out << "<p class=\"note\">"_html << t.closedOn << day << t.closedOnAfter << "</p>"_html;
    }
    if (s.awaitingConfirmation) out << "<p class=\"note\">"_html << t.awaitingConfirmation << "</p>"_html;
    out << "<p class=\"hint\">"_html << t.proofsHelp << "</p>"_html;
    // Returning here leaves out the table, the downloads and the page links together, so an empty
    // page of a board offers no link back to the previous one.
    if (s.rows.empty()) {
        out << "<p>"_html << t.noScoresYet << "</p>"_html;
        return out;
    }
    // The first page carries no number; the label starts with page 2.
    if (s.page > 1) out << "<p class=\"hint\">"_html << t.pageWord << s.page << "</p>"_html;
    // Member 0 stands for nobody, so no row is marked on the public board.
    out << standingsTable(t, s.rows, 0);
    if (!s.provenOnly) out << "<p class=\"hint\">"_html << t.unprovenMark << "</p>"_html;
    // The heading and its table appear only when there is a game to download, which avoids a
    // section with an empty table.
    if (!s.provenGames.empty()) {
        out << "<h2>"_html << t.provenGamesHeading << "</h2><p class=\"hint\">"_html << t.provenGamesIntro
            << "</p><table><thead><tr><th class=\"num\">"_html << t.colPlace << "</th><th>"_html << t.colPlayer
            << "</th><th class=\"num\">"_html << t.colBest << "</th><th></th></tr></thead><tbody>"_html;
        // The place comes from the view, so gaps can stay visible. The download attribute asks the
        // browser to save the file instead of opening it.
        for (const Standings::Download& d : s.provenGames)
            out << "<tr><td class=\"num\">"_html << d.place << "</td><td>"_html << d.nickname << "</td><td class=\"num\">"_html
                << d.score << "</td><td><a href=\""_html << d.href << "\" download>"_html << t.downloadGame
                << "</a></td></tr>"_html;
        out << "</tbody></table>"_html;
    }
    // An empty link means that there is no page in that direction. Without this test a board of
    // one page would end in an empty paragraph.
    if (!s.previousHref.empty() || !s.nextHref.empty()) {
        out << "<p class=\"pages\">"_html;
        // The rel values tell browsers and crawlers how the pages follow one another. The blank
        // after the link separates the two where the style sheet doesn't apply.
        if (!s.previousHref.empty()) out << "<a rel=\"prev\" href=\""_html << s.previousHref << "\">"_html << t.previousPage << "</a> "_html;
        if (!s.nextHref.empty()) out << "<a rel=\"next\" href=\""_html << s.nextHref << "\">"_html << t.nextPage << "</a>"_html;
        out << "</p>"_html;
    }
    return out;
}

// Used for the first visit and again after a refused attempt. Address and nickname are put back so
// that they needn't be typed twice; the passwords are not, so they never appear in the page
// source.
Html render(const Texts& t, const SignUpForm& f)
{
    Html out;
    // The length limits work only in the browser. The nickname field sets no minimum, so a
    // nickname of one letter passes the form and is left to the server to judge. The limits of 64
    // for the address, 24 for the nickname and 6 to 16 for the password are also named in the
    // texts, and both must change together.
    out << "<h1>"_html << t.becomeMember << "</h1><p>"_html << t.signUpIntro << "</p>"_html << errorList(f.errors)
        << "<form method=\"post\" action=\"/signup\"><label for=\"email\">"_html << t.labelMemberEmail
        << "</label><input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required "
           "autocomplete=\"email\" value=\""_html
        << f.email << "\"><label for=\"nickname\">"_html << t.labelNickname
        << "</label><input id=\"nickname\" name=\"nickname\" maxlength=\"24\" required autocomplete=\"nickname\" "
           "value=\""_html
        << f.nickname << "\"><label for=\"password\">"_html << t.labelPassword
        << "</label><input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><p class=\"hint\">"_html
        << t.passwordHint << "</p><label for=\"password2\">"_html << t.labelPasswordAgain
        << "</label><input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><button type=\"submit\">"_html
        << t.signUpButton << "</button></form>"_html;
    return out;
}

// The view is unnamed because nothing in it is read; its type only selects this overload. The page
// therefore looks the same for each address entered.
Html render(const Texts& t, const SignUpSent&)
{
    Html out;
    out << "<h1>"_html << t.checkMail << "</h1><p class=\"note\">"_html << t.signUpSentNote
        << "</p><p><a href=\"/user/default.asp\">"_html << t.goToMemberPage << "</a> &middot; <a href=\"/\">"_html
        << t.seeStandings << "</a></p>"_html;
    return out;
}

// Asks for the confirmation with a button that posts the token to /confirm.
Html render(const Texts& t, const ConfirmAddress& v)
{
    return tokenConfirmation(t.confirmTitle, t.confirmQuestion, "/confirm"_html, v.token, t.confirmButton);
}

// The nickname follows the greeting directly, so "Willkommen, " and "Anna" give "Willkommen,
// Anna!".
Html render(const Texts& t, const SignedUp& v)
{
    Html out;
    out << "<h1>"_html << t.welcomeHeading << v.nickname << "!</h1><p class=\"note\">"_html << t.welcomeNote
        << "</p><p><a href=\"/user/default.asp\">"_html << t.goToMemberPage << "</a> &middot; <a href=\"/\">"_html
        << t.seeStandings << "</a></p>"_html;
    return out;
}

// Shows only what the view brings: notes first, then places and scores if there are any, and at
// the end the account link and the button for signing out.
Html render(const Texts& t, const Member& v)
{
    Html out;
    out << "<h1>"_html << t.hello << v.nickname << "</h1><p class=\"hint\">"_html << t.signedInAs << v.maskedEmail
        << ".</p>"_html;
    // The status role has a screen reader announce the notice without interrupting, unlike the
    // alert role of the error list.
    if (!v.notice.empty()) out << "<p class=\"note\" role=\"status\">"_html << v.notice << "</p>"_html;
    // The button sits in a form of its own because asking for another mail is a post, not a link
    // that a browser might load in advance.
    if (!v.confirmed)
        out << "<div class=\"note\"><p>"_html << t.awaitingConfirmation
            << "</p><form class=\"plain\" method=\"post\" action=\"/user/confirm-again\"><button type=\"submit\">"_html
            << t.sendConfirmationAgain << "</button></form></div>"_html;
    // This test also guards the call of front() below, which is undefined on an empty vector.
    if (v.scores.empty()) {
        out << "<p>"_html << t.noOwnScoresYet << "</p>"_html;
    } else {
        // The first score is shown as the best, so the view must list the scores best first.
        out << "<p>"_html << t.yourBest << "<span class=\"big\">"_html << v.scores.front().score << "</span></p><p>"_html;
        // Either place can be absent, and each is written only if it exists. With neither, the
        // paragraph stays empty.
        if (v.allTime) out << t.placeOfAllTime << v.allTime->place << t.ofAllTime;
        if (v.thisMonth) {
            // The dot is a separator and needs something on both sides: places 5 and 2 give "Platz
            // 5 insgesamt · Platz 2 im Dezember 2026", while a place in the month alone starts
            // without it.
            if (v.allTime) out << " &middot; "_html;
            out << t.placeInMonth << v.thisMonth->place << t.inMonth << v.monthLabel;
        }
        out << "</p>"_html;
        // The same table as on the standings page, but with the member's id, so that the member's
        // own row stands out among the neighbours.
        if (!v.around.empty()) out << "<h2>"_html << t.aroundYou << "</h2>"_html << standingsTable(t, v.around, v.memberId);
        out << "<h2>"_html << t.yourBestScores
            << "</h2><table><thead><tr><th class=\"num\">#</th><th class=\"num\">"_html << t.colScore << "</th><th>"_html
            << t.colRegistered << "</th><th>"_html << t.colProof << "</th></tr></thead><tbody>"_html;
        // Numbers the member's own scores from 1. It is not a place on a board.
        int n = 0;
        // The times are in UTC and say so. A proof state other than proven or refused is shown as
        // waiting, so a new state added to Proof would also appear as waiting until it is named
        // here.
        for (const auto& s : v.scores)
            out << "<tr><td class=\"num\">"_html << ++n << "</td><td class=\"num\">"_html << s.score
                << "</td><td class=\"date when\">"_html << formatDateTime(s.createdAt) << " UTC</td><td>"_html
                << (s.proof == Proof::Proven    ? t.proofProven
                    : s.proof == Proof::Refused ? t.proofRefused
                                                : t.proofWaiting)
                << "</td></tr>"_html;
        // The total comes from the view and not from the length of the list, so it can be larger
        // than the number of rows shown. The singular text is chosen for exactly 1.
        out << "</tbody></table><p class=\"hint\">"_html << v.totalScores
            << (v.totalScores == 1 ? t.scoresInAllOne : t.scoresInAllMany) << "</p>"_html;
    }
    // Signing out changes the session, so it is a form that posts rather than a link.
    out << "<p><a href=\"/user/account\">"_html << t.accountLink
        << "</a></p><form class=\"plain\" method=\"post\" action=\"/user/logout\"><button type=\"submit\">"_html
        << t.signOut << "</button></form>"_html;
    return out;
}

// Several independent forms stand on one page, each posting to its own address. Their input ids
// must differ so that a label finds its field, which is why the password fields are called old,
// email-password and delete-password here although all three post as "password".
Html render(const Texts& t, const Account& v)
{
    constexpr html::Markup kPassword = "\" type=\"password\" minlength=\"6\" maxlength=\"16\" required "_html;
    Html out;
    // Errors of whichever form was posted are listed here at the top, not beside the form, so each
    // message must make sense by itself.
    out << "<h1>"_html << t.accountTitle << "</h1><p class=\"hint\">"_html << v.nickname << " &middot; "_html
        << v.maskedEmail << "</p>"_html << errorList(v.errors);
    if (!v.notice.empty()) out << "<p class=\"note\" role=\"status\">"_html << v.notice << "</p>"_html;

    // The old password posts as "password", the new one as "new" and its repetition as "new2". The
    // autocomplete values tell a password manager which to fill in and which to store.
    out << "<h2>"_html << t.changePasswordHeading
        << "</h2><form method=\"post\" action=\"/user/password\"><label for=\"old\">"_html << t.labelOldPassword
        << "</label><input id=\"old\" name=\"password\""_html << kPassword
        << "autocomplete=\"current-password\"><label for=\"new\">"_html << t.labelNewPassword
        << "</label><input id=\"new\" name=\"new\""_html << kPassword
        << "autocomplete=\"new-password\"><p class=\"hint\">"_html << t.passwordHint
        << "</p><label for=\"new2\">"_html << t.labelNewPasswordAgain
        << "</label><input id=\"new2\" name=\"new2\""_html << kPassword
        << "autocomplete=\"new-password\"><button type=\"submit\">"_html << t.save << "</button></form>"_html;

    // After an error the new address is put back, while the password has to be typed again.
    out << "<h2>"_html << t.changeEmailHeading
        << "</h2><form method=\"post\" action=\"/user/email\"><label for=\"email\">"_html << t.labelNewEmail
        << "</label><input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required "
           "autocomplete=\"email\" value=\""_html
        << v.newEmail << "\"><label for=\"email-password\">"_html << t.labelPasswordToConfirm
        << "</label><input id=\"email-password\" name=\"password\""_html << kPassword
        << "autocomplete=\"current-password\"><button type=\"submit\">"_html << t.save << "</button></form>"_html;

    // The lock decides both the hint and the form: a locked member reads that the last change is
    // less than a day old, others read the rule of one change a day.
    out << "<h2>"_html << t.changeNicknameHeading << "</h2><p class=\"hint\">"_html
        << (v.nicknameLocked ? t.nicknameTooSoon : t.nicknameOncePerDay) << "</p>"_html;
    // Leaving the form out only hides it; a post to /user/nickname can still be sent from an older
    // copy of the page.
    if (!v.nicknameLocked)
        out << "<form method=\"post\" action=\"/user/nickname\"><label for=\"nickname\">"_html << t.labelNewNickname
            << "</label><input id=\"nickname\" name=\"nickname\" maxlength=\"24\" required autocomplete=\"nickname\" "
               "value=\""_html
            << v.newNickname << "\"><button type=\"submit\">"_html << t.save << "</button></form>"_html;

    // A plain link is enough here, since the member only fetches data.
    out << "<h2>"_html << t.exportHeading << "</h2><p>"_html << t.exportText
        << " <a href=\"/user/export\" download>"_html << t.exportButton << "</a></p>"_html;

    // Deleting asks for the password again, so an open browser alone is not enough to fill in this
    // form. The danger class sets the button apart from the others.
    out << "<h2>"_html << t.deleteHeading << "</h2><p>"_html << t.deleteWarning
        << "</p><form method=\"post\" action=\"/user/delete\"><label for=\"delete-password\">"_html
        << t.labelPasswordToConfirm << "</label><input id=\"delete-password\" name=\"password\""_html << kPassword
        << "autocomplete=\"current-password\"><button type=\"submit\" class=\"danger\">"_html << t.deleteButton
        << "</button></form>"_html;
    return out;
}

// Serves both as the first sign-in page and as the answer to a failed attempt.
Html render(const Texts& t, const Login& v)
{
    Html out;
    out << "<h1>"_html << t.memberPageTitle << "</h1>"_html;
    // The test is needed because errorList would get a list of one string: an empty error would
    // still draw the red box with an empty bullet.
    if (!v.error.empty()) out << errorList({v.error});
    // No minimum length is set for the password, unlike in the forms that choose a new one, so a
    // short entry reaches the server and is answered there. The value "username" tells password
    // managers that the address is the name to sign in with.
    out << "<form method=\"post\" action=\"/user/login\"><label for=\"email\">"_html << t.labelEmail
        << "</label><input id=\"email\" name=\"email\" type=\"email\" maxlength=\"64\" required "
           "autocomplete=\"username\"><label for=\"password\">"_html
        << t.labelPassword
        << "</label><input id=\"password\" name=\"password\" type=\"password\" maxlength=\"16\" required "
           "autocomplete=\"current-password\"><button type=\"submit\">"_html
        << t.signIn << "</button></form><p><a href=\"/getpass.asp\">"_html << t.forgotPassword
        << "</a> &middot; <a href=\"/signup\">"_html << t.becomeMember << "</a></p>"_html;
    return out;
}

// The typed address is put back after an error so that a slip can be corrected in place.
Html render(const Texts& t, const PasswordRequest& v)
{
    Html out;
    out << "<h1>"_html << t.forgotPassword << "</h1><p>"_html << t.passwordRequestIntro << "</p>"_html;
    if (!v.error.empty()) out << errorList({v.error});
    out << "<form method=\"post\" action=\"/getpass.asp\"><label for=\"mail\">"_html << t.labelEmail
        << "</label><input id=\"mail\" name=\"mail\" type=\"email\" maxlength=\"64\" required autocomplete=\"email\" "
           "value=\""_html
        << v.email << "\"><button type=\"submit\">"_html << t.sendLink << "</button></form>"_html;
    return out;
}

// Nothing from the view is read, so the page can't differ between addresses; its text says only
// that a mail is under way if the address belongs to a member.
Html render(const Texts& t, const PasswordRequested&)
{
    Html out;
    out << "<h1>"_html << t.checkMail << "</h1><p class=\"note\">"_html << t.passwordRequestedNote << "</p>"_html;
    return out;
}

// The link's token travels in a hidden field. When the form is shown again with errors, the view
// must carry the token once more, or the next attempt would be posted without it.
Html render(const Texts& t, const PasswordReset& v)
{
    Html out;
    out << "<h1>"_html << t.chooseNewPassword << "</h1>"_html << errorList(v.errors)
        << "<form method=\"post\" action=\"/reset\"><input type=\"hidden\" name=\"token\" value=\""_html << v.token
        << "\"><label for=\"password\">"_html << t.labelNewPassword
        << "</label><input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><label for=\"password2\">"_html
        << t.labelNewPasswordAgain
        << "</label><input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"6\" maxlength=\"16\" "
           "required autocomplete=\"new-password\"><button type=\"submit\">"_html
        << t.save << "</button></form>"_html;
    return out;
}

// The sentence is put together around the link: the text before it ends in a blank, and the full
// stop is added after the link.
Html render(const Texts& t, const PasswordChanged&)
{
    Html out;
    out << "<h1>"_html << t.passwordChanged << "</h1><p class=\"note\">"_html << t.passwordChangedBefore
        << "<a href=\"/user/default.asp\">"_html << t.memberPageLink << "</a>.</p>"_html;
    return out;
}

// The command is the same in each language and needs its own tag, so the sentence is split into a
// text before it and one after it. In German these also hold the opening and closing bracket.
Html render(const Texts& t, const Library&)
{
    Html out;
    out << "<h1>"_html << t.libraryHeading << "</h1><p>"_html << t.libraryBefore
        << "<code>sudo apt install libcurl4</code>"_html << t.libraryAfter << "</p>"_html;
    return out;
}

Html render(const Texts& t, const Version& v)
{
    Html out;
    if (v.newest <= 1 || v.asked < v.newest) {
        out << "<h1>"_html << t.upToDate << "</h1><p>"_html << t.noNewerVersion << "</p>"_html;
        return out;
    }
    // The address is both the target and the visible text of the link, so it can be copied from
    // the page as well as clicked.
    out << "<h1>"_html << t.newVersionHeading << "</h1><p class=\"note\">"_html << t.versionWord << v.newest
        << t.versionIsOut << "<a href=\""_html << v.clientUrl << "\">"_html << v.clientUrl << "</a>"_html
        << t.versionKeeps << "</p>"_html;
    return out;
}

// Two outcomes share this view. Both name the friend only by the masked address that the view
// brings.
Html render(const Texts& t, const GameSent& v)
{
    Html out;
    if (v.already) {
        out << "<h1>"_html << t.alreadySentHeading << "</h1><p class=\"note\">"_html << t.alreadySentBefore
            << v.maskedFriend << t.alreadySentAfter << "</p>"_html;
        return out;
    }
    out << "<h1>"_html << t.sentHeading << "</h1><p class=\"note\">"_html << t.sendingTo << v.maskedFriend
        << t.namingYou << "</p><p><a href=\"/\">"_html << t.seeStandings << "</a></p>"_html;
    return out;
}

// The reasons are listed between the heading and the advice to go back to the game; with no
// reasons given, only those two remain.
Html render(const Texts& t, const GameNotSent& v)
{
    Html out;
    out << "<h1>"_html << t.notSentHeading << "</h1>"_html << errorList(v.errors) << "<p>"_html << t.notSentGoBack
        << "</p>"_html;
    return out;
}

// Asks before the game is sent. The friend's address is shown masked, but the form must carry it
// in full, since the masked form can't be turned back into an address. The hidden fields bring
// sender, friend and both ids along again, so the post stands by itself and the page needs nothing
// remembered between the two requests.
Html render(const Texts& t, const SendConfirm& v)
{
    Html out;
    out << "<h1>"_html << t.sendConfirmHeading << "</h1><p>"_html << t.sendConfirmFrom << v.from << "<br>"_html
        << t.sendConfirmTo << v.maskedTo << "</p><p class=\"hint\">"_html << t.sendConfirmNote
        << "</p><form method=\"post\" action=\"/sendgamefromgame.asp\"><input type=\"hidden\" name=\"from\" value=\""_html
        << v.from << "\"><input type=\"hidden\" name=\"to\" value=\""_html << v.to
        << "\"><input type=\"hidden\" name=\"computerid\" value=\""_html << v.computerId
        << "\"><input type=\"hidden\" name=\"gameid\" value=\""_html << v.gameId << "\"><button type=\"submit\">"_html
        << t.sendButton << "</button></form>"_html;
    return out;
}

// Uses the same question page as the confirmation of an address, with its own texts and
// /do-not-mail as the target.
Html render(const Texts& t, const DoNotMailConfirm& v)
{
    return tokenConfirmation(t.doNotMailTitle, t.doNotMailQuestion, "/do-not-mail"_html, v.token, t.doNotMailButton);
}

}  // namespace views
