// URL escaping, the publisher's page URLs, and the three browser attempts.
#include "Latin1Locale.h"
#include "NetFixture.h"
#include "net/Pages.h"
#include "net/WebAccess.h"
#include "platform/null/FakeHttpClient.h"

// Checks how a web page's address is built, escaped and opened. Query values are first protected,
// a page function puts them into a URL built from the configured host, and CanonicalizeUrl escapes
// what is still unsafe without touching escapes already there. SendGameToFriend and OpenMemberPage
// run that whole path, the latter after asking the score server for a sign-in code. The launch
// tests start at OpenInBrowser, which tries its handlers in order and ends in a message box when
// none works. Results are read from the fixture's recording browser, HTTP client and dialogs.
struct EscapeCase {
    const char* in;
    const char* out;
};

class Canonicalize : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Canonicalize, EscapesUnsafeBytesKeepsReservedOnes)
{
    // The old text shows that the output is replaced, which matters for the case with an empty
    // URL.
    std::string out = "untouched";
    ASSERT_TRUE(CanonicalizeUrl(GetParam().in, out));
    EXPECT_EQ(out, GetParam().out);
}

// A percent sign stays only before two hex digits, in either case of letter; otherwise it becomes
// %25, so "%zz%4" turns into "%25zz%254". Reserved characters such as & and # are kept because a
// whole URL is passed in and they divide its parts. Values holding them must go through
// ProtectQueryValue first.
INSTANTIATE_TEST_SUITE_P(
    Cases, Canonicalize,
    ::testing::Values(EscapeCase{"http://h/p?a=1&b=2", "http://h/p?a=1&b=2"},
                      EscapeCase{"http://h/a b", "http://h/a%20b"},
                      EscapeCase{"http://h/?to=J\xF6rg M\xFCller", "http://h/?to=J%F6rg%20M%FCller"},
                      EscapeCase{"http://h:8080/~x-y_z.w!$'()*+,;=:@[]#f", "http://h:8080/~x-y_z.w!$'()*+,;=:@[]#f"},
                      EscapeCase{"<>\"{}|\\^`", "%3C%3E%22%7B%7D%7C%5C%5E%60"},
                      EscapeCase{"\t\n\x7F", "%09%0A%7F"},
                      EscapeCase{"100%", "100%25"},
                      EscapeCase{"%zz%4", "%25zz%254"},
                      EscapeCase{"a%2Bb%e4", "a%2Bb%e4"},  // existing escapes stay
                      EscapeCase{"", ""}));

// Every byte above 0x7F becomes %XX, decided by its value and not by the locale's idea of a letter.
void expectHighBytesEscaped()
{
    // The counter is an int because a byte-wide one would wrap around at 0xFF and never end the
    // loop.
    for (int c = 0x80; c <= 0xFF; ++c) {
        std::string out;
        ASSERT_TRUE(CanonicalizeUrl(std::string(1, char(c)) + "x", out));
        static const char hex[] = "0123456789ABCDEF";
        // For 0xE4 the halves are 14 and 4, which gives "%E4x". The x shows that the next
        // character is left alone.
        const std::string expected = {'%', hex[c >> 4], hex[c & 15], 'x'};
        EXPECT_EQ(out, expected) << "byte " << c;
    }
}

TEST(CanonicalizeBytes, EveryByteAbove0x7FIsEscaped) { expectHighBytesEscaped(); }

TEST(CanonicalizeBytes, ALatin1LocaleChangesNothing)
{
    // In a Latin-1 locale the C library's letter tests accept bytes such as 0xFC, so an escaper
    // relying on them would leave those bytes raw. The object is kept to the end of the test so
    // that the checks run under it.
    Latin1Locale latin1;
    // Without the locale the test would prove nothing new, so it is skipped and not passed.
    if (!latin1.available()) GTEST_SKIP() << "no Latin-1 locale installed and localedef could not build one";
    expectHighBytesEscaped();
    std::string out;
    // The blank before the e also ends the hex escape \xDF, which would otherwise take in the e as
    // a digit.
    ASSERT_TRUE(CanonicalizeUrl("http://h/?to=Gr\xFC\xDF e", out));
    EXPECT_EQ(out, "http://h/?to=Gr%FC%DF%20e");
}

TEST(CanonicalizeCapacity, TooLongForTheBufferFailsAndLeavesTheOutput)
{
    std::string out = "untouched";
    // Six blanks become six times %20, 18 characters. A capacity of 17 fails and 18 is enough, so
    // no room for a closing zero is counted.
    EXPECT_FALSE(CanonicalizeUrl(std::string(6, ' '), out, 17));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(CanonicalizeUrl(std::string(6, ' '), out, 18));
    EXPECT_EQ(out.size(), 18u);
}

TEST(ProtectQueryValue, OnlyTheCharactersThatWouldBreakTheQuery)
{
    EXPECT_EQ(ProtectQueryValue("ann@x.example"), "ann@x.example");
    // The blank is left for CanonicalizeUrl, which also keeps the %2B made here. The percent sign
    // must be protected, or typed text that looks like an escape would be read as one.
    EXPECT_EQ(ProtectQueryValue("a+b&c#d%e f"), "a%2Bb%26c%23d%25e f");
}

TEST_F(NetFixture, EveryPageUrl)
{
    const Config& c = online.config;
    EXPECT_EQ(publisherPageUrl(c, false), "http://go.test/redirect.asp?gameid=28&button=brewco");
    // The flag changes nothing but the button name, which tells the redirect page where the click
    // came from.
    EXPECT_EQ(publisherPageUrl(c, true), "http://go.test/redirect.asp?gameid=28&button=client");
    EXPECT_EQ(newMemberPageUrl(c), "http://go.test/redirect.asp?gameid=28&button=new_user");
    EXPECT_EQ(passwordPageUrl(c, "ann@x.example"), "http://www.test/getpass.asp?mail=ann@x.example");
    EXPECT_EQ(libraryPageUrl(c), "http://www.test/dll/");
    // The number in this address is the version code passed in, not the game number 28 of the
    // other pages.
    EXPECT_EQ(versionPageUrl(c, 5), "http://www.test/version.asp?gameid=5");
    EXPECT_EQ(sendGameUrl(c, "ID", 28, "me@a.example", "you@b.example"),
              "http://www.test/sendgamefromgame.asp?computerid=ID&gameid=28&from=me@a.example&to=you@b.example");
    EXPECT_EQ(memberPageUrl(c, "ID", 28, "c0de"), "http://www.test/user/default.asp?computerid=ID&gameid=28&code=c0de&showable=1");
    // Without a code the parameter is left out altogether, not sent empty.
    EXPECT_EQ(memberPageUrl(c, "ID", 28, ""), "http://www.test/user/default.asp?computerid=ID&gameid=28&showable=1");
    // A host written with https:// gives pages over TLS.
    Config tls = c;
    tls.webHost = "https://www.test:8443";
    tls.redirectHost = "https://go.test";
    EXPECT_EQ(newMemberPageUrl(tls), "https://go.test/redirect.asp?gameid=28&button=new_user");
    EXPECT_EQ(libraryPageUrl(tls), "https://www.test:8443/dll/");
    EXPECT_EQ(memberPageUrl(tls, "ID", 28, "c0de"),
              "https://www.test:8443/user/default.asp?computerid=ID&gameid=28&code=c0de&showable=1");
}

TEST(PageLanguage, EveryPageAsksForTheGamesLanguage)
{
    // The parameter starts with ? when the URL has no query yet and with & when it has one.
    EXPECT_EQ(inLanguage("http://www.test/dll/", "de"), "http://www.test/dll/?lang=de");
    EXPECT_EQ(inLanguage("http://go.test/redirect.asp?gameid=28", "en"), "http://go.test/redirect.asp?gameid=28&lang=en");
    EXPECT_EQ(inLanguage("http://www.test/dll/", "[lang_code]"), "http://www.test/dll/");  // a table without it
    // A language text that would bring in a second parameter is refused, and the URL comes back
    // unchanged.
    EXPECT_EQ(inLanguage("http://www.test/dll/", "de&x=1"), "http://www.test/dll/");
}

TEST_F(NetFixture, SendGameOpensTheEscapedUrlWithTheIdentity)
{
    // Both steps of escaping show here: the plus becomes %2B as a protected value, because servers
    // read a bare + in a query as a blank, while the blank and the 0xF6 are escaped with the whole
    // URL.
    SendGameToFriend(online, 28, "J\xF6rg Bauer@a.example", "you+tag@b.example");
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string id = FormatComputerId(thisComputer);
    EXPECT_NE(id, "00000000-0000-0000-0000-000000000000");  // created on the way
    EXPECT_EQ(browser.opened[0], "http://www.test/sendgamefromgame.asp?computerid=" + id +
                                     "&gameid=28&from=J%F6rg%20Bauer@a.example&to=you%2Btag@b.example");
    ASSERT_EQ(browser.attempts.size(), 1u);
    EXPECT_EQ(browser.attempts[0].program, "");  // the desktop's handler
}

TEST_F(NetFixture, SendGameWithEmptyFieldsStillOpensThePage)
{
    SendGameToFriend(online, 28, "", "");
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string& url = browser.opened[0];
    // "&from=&to=" is exactly ten characters long, so the URL ends with the two empty values.
    EXPECT_EQ(url.substr(url.size() - 10), "&from=&to=");
}

TEST_F(NetFixture, MemberPageIsSignedInByAOneTimeCodeAskedForInAPost)
{
    const std::string code = "9f86d081884c7d659a2feaa0c55ad015";
    // The line break after the code must be trimmed, or it would end up in the page's address.
    http.replies = {FakeHttpClient::ok(code + "\r\n")};
    OpenMemberPage(online, 28, "ann x@y.example", "p&ss w\xE4");
    ASSERT_EQ(http.requests.size(), 1u);
    const HttpClient::Request& r = http.requests[0];
    EXPECT_EQ(r.method, "POST");
    // The code is asked for at the score host, while the page itself is opened on the web host.
    EXPECT_EQ(r.host, "scores.test:8080");
    EXPECT_EQ(r.path, "/user/signin-code");
    // A form value is escaped more strictly than a page's query: even the @ becomes %40. The
    // password travels in this body and not in the address, which carries just the code.
    EXPECT_EQ(r.body, "loginname=ann%20x%40y.example&loginpassword=p%26ss%20w%E4");
    EXPECT_EQ(r.headers, std::vector<std::string>{"Content-Type: application/x-www-form-urlencoded"});
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0], "http://www.test/user/default.asp?computerid=" + FormatComputerId(thisComputer) +
                                     "&gameid=28&code=" + code + "&showable=1");
}

TEST_F(NetFixture, WithoutACodeTheMemberPageOpensToItsOwnSignInAndNeverWithThePassword)
{
    // In turn: no connection, an error status with a body, an empty body, a text too short for a
    // code, one that starts like a code but goes on with other characters, and an error page. None
    // of them may reach the address as a code.
    const HttpClient::Response replies[] = {
        {HttpError::CannotConnect, "refused", 0, {}},
        {0, {}, 403, "3"},
        FakeHttpClient::ok(""),
        FakeHttpClient::ok("short"),
        FakeHttpClient::ok("0123456789abcdef0123<script>"),
        {0, {}, 404, "not found"},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        http.replies = {reply};
        // The list has to be emptied, as the checks below expect one page per reply.
        browser.opened.clear();
        OpenMemberPage(online, 28, "ann@x.example", "geheim12");
        ASSERT_EQ(browser.opened.size(), 1u);
        // The whole address is compared, so neither a code parameter nor the password can be in
        // it.
        EXPECT_EQ(browser.opened[0], "http://www.test/user/default.asp?computerid=" + FormatComputerId(thisComputer) +
                                         "&gameid=28&showable=1");
    }
    online.http = nullptr;  // no web library: no code either, and still a page
    OpenMemberPage(online, 28, "a b", "c");
    // The password is "c", so "c&" would appear if it were the value of a parameter in the middle
    // of the query.
    EXPECT_EQ(browser.opened.back().find("c&"), std::string::npos);
}

// Which attempts a browser launch makes, by which of them succeed.
struct LaunchCase {
    const char* name;
    // The launcher's answers in order of the attempts; true means that the page was opened.
    std::vector<bool> answers;
    std::vector<std::string> programs;  // "" is the desktop handler
    // True for the one case in which all three attempts fail.
    bool messageBox;
};

// The launcher answers by script, so no real browser is started.
class BrowserAttempts : public NetFixture, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(BrowserAttempts, StopAtTheFirstSuccess)
{
    const LaunchCase& c = GetParam();
    browser.answers = c.answers;
    WebAccess(online).OpenInBrowser("http://h/a b");
    std::vector<std::string> programs;
    // Failed attempts are recorded here too, unlike in browser.opened, so the order of the
    // fallbacks can be checked.
    for (const auto& a : browser.attempts) {
        programs.push_back(a.program);
        // OpenInBrowser does no escaping, so a caller has to pass a finished URL.
        EXPECT_EQ(a.url, "http://h/a b");  // handed over unchanged
    }
    // Equal lists also prove that nothing more is tried after the first success: {false, true}
    // ends at x-www-browser, and firefox is not reached.
    EXPECT_EQ(programs, c.programs);
    if (c.messageBox) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Unable to open web browser window");
        EXPECT_EQ(dialogs.boxes[0].caption, "error");
        EXPECT_EQ(dialogs.boxes[0].buttons, DialogHost::Buttons::Ok);
    } else {
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// The desktop's handler comes first, then x-www-browser, then firefox.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserAttempts,
    ::testing::Values(LaunchCase{"Handler", {true}, {""}, false},
                      LaunchCase{"FirstFallback", {false, true}, {"", "x-www-browser"}, false},
                      LaunchCase{"SecondFallback", {false, false, true}, {"", "x-www-browser", "firefox"}, false},
                      LaunchCase{"None", {false, false, false}, {"", "x-www-browser", "firefox"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetFixture, NoLauncherShowsTheMessageBox)
{
    // With no launcher there is nothing to try, and the player still gets the same message as
    // after three failures.
    online.browser = nullptr;
    WebAccess(online).OpenInBrowser("http://h/");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Unable to open web browser window");
}
