// The pages a person looks at, over HTTP against the real server: standings and their periods,
// sign-up, member page and session, password reset by mail, send-the-game, redirects.
#include <httplib.h>

#include <atomic>

#include "FormPost.h"
#include "ServerFixture.h"
#include "server/Mailer.h"
#include "PostedReport.h"
#include "server/Text.h"

namespace {
// Starts the real server on a local port and acts as browser, game and mail recipient towards it,
// judging it by status, headers, page text and the rows in its store. The server reads its time
// from now_, so a test moves hours or days by assigning to it, backwards too. Forms go through
// submit(), which supplies the form token, while the game's own posts go straight out; cookies are
// passed along by hand. Mail is never sent: tests read the outbox, and have a Mailer build the
// final text when they need the link in it. Most tests start with becomeMember(), because a
// member's scores rank only after the address is confirmed.
class PagesTest : public ::testing::TestWithParam<Backend> {
protected:
    // A back end that cannot be opened skips the test with the reason instead of failing it. The
    // start time is noon on Friday 2026-12-18, so a few seconds either way stay in the same day,
    // week and month.
    void SetUp() override
    {
        std::string why;
        if (!db_.open(GetParam(), why)) GTEST_SKIP() << why;
        now_ = daysFromCivil(2026, 12, 18) * 86400 + 12 * 3600;
        start(testOptions(db_.target));
    }

    // May be called again within a test to run with other options on the same database, so members
    // and mail survive the restart.
    void start(ServerOptions options)
    {
        // The old server must be gone before the new one is built; assigning alone would destroy
        // it only after the new one had been constructed.
        server_.reset();
        server_ = std::make_unique<RunningServer>(std::move(options), [this] { return now_.load(); });
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }

    // A new client for each request, and it keeps no cookies. A test is a signed-in visitor only
    // where it passes the Cookie header itself.
    httplib::Client web() { return httplib::Client("127.0.0.1", server_->port()); }

    // A form sent back from its page, with the form token a browser would hold.
    httplib::Result submit(const std::string& path, const httplib::Params& fields, const httplib::Headers& headers = {})
    {
        return web().Post(path, formHeaders(headers), formFields(fields));
    }
    // Takes the body already encoded, for tests that care about the exact bytes or want an empty
    // form.
    httplib::Result submit(const std::string& path, const std::string& body, const httplib::Headers& headers = {})
    {
        return web().Post(path, formHeaders(headers), formBody(body), "application/x-www-form-urlencoded");
    }

    httplib::Result signUp(const std::string& email, const std::string& nickname, const std::string& password,
                           const std::string& again = "")
    {
        // An empty second password stands for repeating the first, so most callers give only one.
        return submit("/signup", httplib::Params{{"email", email}, {"nickname", nickname}, {"password", password},
                                      {"password2", again.empty() ? password : again}});
    }

    // A member as a person becomes one: the sign-up, then the link in its mail.
    bool becomeMember(const std::string& email, const std::string& nickname, const std::string& password)
    {
        auto res = signUp(email, nickname, password);
        // The store is asked by the normalized address, so callers may pass any spelling. A false
        // result means the sign-up or the confirmation failed, and callers assert on it.
        return res && res->status == 200 && confirmAddress(server_->store(), normalizeEmail(email), now_);
    }

    // A report as the program posts it.
    std::string postScore(const std::string& email, const std::string& password, int32_t score)
    {
        // The report is scrambled with the key from testOptions(), the same options the server was
        // started with. The first line of the answer is the result: in these tests 0 for accepted,
        // 2 for no such member, 3 for a wrong password.
        auto res = web().Post("/r0005.asp",
                              postedReport(email, password, score, testOptions("").settings.scrambleKey, kPostedMachine),
                              "application/x-www-form-urlencoded");
        return res ? res->body : "";
    }

    // Signs in as a browser would and returns the cookie to send.
    std::string signIn(const std::string& email, const std::string& password)
    {
        auto res = submit("/user/login", httplib::Params{{"email", email}, {"password", password}});
        // A successful sign-in is a redirect. Any other answer gives "", which tests use as the
        // sign that the password was refused.
        if (!res || res->status != 303) return "";
        const std::string c = res->get_header_value("Set-Cookie");
        // Keeps name=value and drops the attributes after the first semicolon, as a browser does
        // when it sends a cookie back.
        return c.substr(0, c.find(';'));
    }

    // Reads at most 100 mails, which is more than any test here queues.
    std::vector<Store::OutboxEntry> outbox() { return server_->store().outbox(100); }
    std::vector<Store::OutboxEntry> outbox(const std::string& kind)
    {
        std::vector<Store::OutboxEntry> out;
        for (auto& m : outbox())
            if (m.kind == kind) out.push_back(m);
        return out;
    }

    // The Send button of the page the game opened.
    httplib::Result sendGame(const std::string& from, const std::string& to)
    {
        return submit("/sendgamefromgame.asp",
                      httplib::Params{{"computerid", "X"}, {"gameid", "28"}, {"from", from}, {"to", to}});
    }

    // The token of the reset link as the mailer makes it when it sends the newest reset mail.
    std::string sentResetToken()
    {
        const auto due = server_->store().claimMail(now_, 120, 100);
        // From the back, so that a later request wins over an earlier one that is still queued.
        for (auto it = due.rbegin(); it != due.rend(); ++it) {
            if (it->kind != "reset") continue;
            Mailer mailer(server_->store(), MailSettings{}, [this] { return now_.load(); }, [](const std::string&) {});
            const std::string body = mailer.bodyToSend(*it, now_);
            const size_t at = body.find("/reset?token=");
            // "/reset?token=" is 13 characters long, and the token after it has 64.
            return at == std::string::npos ? "" : body.substr(at + 13, 64);
        }
        return "";
    }

    // A request without an answer counts as a page without the text, so a check that something is
    // absent means most next to one that the page arrived.
    static bool has(const httplib::Result& res, const std::string& text)
    {
        return res && res->body.find(text) != std::string::npos;
    }

    // The page at `path` shows each of `shown` and none of `hidden`.
    void expectPage(const std::string& path, std::initializer_list<std::string> shown,
                    std::initializer_list<std::string> hidden = {}, const httplib::Headers& headers = {})
    {
        auto res = web().Get(path, headers);
        // Asserted first, because the hidden texts would also count as absent if there were no
        // page at all.
        ASSERT_TRUE(res) << path;
        for (const std::string& text : shown) EXPECT_TRUE(has(res, text)) << path << " lacks " << text;
        for (const std::string& text : hidden) EXPECT_FALSE(has(res, text)) << path << " shows " << text;
    }

    TestDatabase db_;
    // Atomic because the server's threads read it while the test changes it.
    std::atomic<int64_t> now_{0};
    // Declared last so that it is destroyed first: the running server still uses the clock and the
    // database above.
    std::unique_ptr<RunningServer> server_;
};
}  // namespace

TEST_P(PagesTest, StandingsShowNicknamesEscapedAndNeverAnAddress)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Tom \"the tap\" O'Hara", "geheim12"));
    ASSERT_TRUE(becomeMember("bob@example.org", "Bob", "geheim12"));
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 800), "0\r\n1\r\n");
    EXPECT_EQ(postScore("bob@example.org", "geheim12", 1200), "0\r\n1\r\n");
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 300), "0\r\n1\r\n");
    auto page = web().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The nickname must arrive with its quotes and apostrophe as entities; the next check makes
    // sure the raw form appears nowhere.
    EXPECT_TRUE(has(page, "Tom &quot;the tap&quot; O&#39;Hara"));
    EXPECT_FALSE(has(page, "Tom \"the tap\""));
    EXPECT_FALSE(has(page, "@example.org"));
    EXPECT_FALSE(has(page, ">300<"));  // only the best score of each member
    // The order on the page stands for the ranking: bob with 1200 has to come before the member
    // with 800.
    const size_t bob = page->body.find(">Bob<"), tom = page->body.find("Tom &quot;");
    EXPECT_LT(bob, tom);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_TRUE(has(page, "name=\"viewport\""));
}

TEST_P(PagesTest, MonthsAndTheClosingDateChooseWhichScoresCount)
{
    ServerOptions options = testOptions(db_.target);
    // The closing day itself still counts, so the limit is the end of 2026-12-10 and not its
    // beginning.
    options.settings.closingAt = endOfDay("2026-12-10");
    start(options);
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    ASSERT_TRUE(becomeMember("bob@example.org", "Bob", "geheim12"));
    // The members were made at the fixture's December time. From here the clock jumps back,
    // because a score is dated by the moment it is posted.
    now_ = daysFromCivil(2026, 11, 20) * 86400;
    postScore("anna@example.org", "geheim12", 500);
    now_ = daysFromCivil(2026, 12, 5) * 86400;
    postScore("bob@example.org", "geheim12", 400);
    // Midnight of the 11th, right after the closing day. The 9000 would lead every list it counted
    // in, so its absence is easy to see.
    now_ = daysFromCivil(2026, 12, 11) * 86400;  // after the closing day
    postScore("bob@example.org", "geheim12", 9000);

    // The tabs end at the closing month.
    expectPage("/", {">500<", ">400<", "closed on 2026-12-10", "href=\"/?month=2026-10\""}, {">9000<"});
    expectPage("/?month=2026-11", {"November 2026", ">Anna<"}, {">Bob<"});
    expectPage("/?month=2026-12", {">Bob<"}, {">9000<"});
    // The month is checked as a date and not just by its pattern; a thirteenth month is no page.
    EXPECT_EQ(web().Get("/?month=2026-13")->status, 404);
    // Open competition: the note names the day still to come.
    now_ = daysFromCivil(2026, 12, 1) * 86400;
    EXPECT_TRUE(has(web().Get("/"), "closes on 2026-12-10"));
}

TEST_P(PagesTest, StandingsComeInPagesOfFiftyByWeekAndTheMemberSeesHisNeighbours)
{
    Store& store = server_->store();
    // Written straight to the store, which spares sixty sign-ups over HTTP.
    for (int i = 0; i < 60; ++i) {
        int64_t id = 0;
        ASSERT_EQ(store.addMember("p" + std::to_string(i) + "@example.org", "Player " + std::to_string(i), "h", 0, &id),
                  Store::AddResult::Added);
        ScoreRecord r;
        r.memberId = id;
        // Player 0 has 10000, Player 49 has 5100, Player 50 has 5000 and Player 59 has 4100, so
        // Player i stands at place i + 1 until anna joins.
        r.score = 10000 - i * 100;
        r.createdAt = now_ - i;
        store.addScore(r);
    }
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    // 4550 lies between Player 54 with 4600 and Player 55 with 4500. 55 players are ahead of her,
    // and Player 55 to 59 move down one place.
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 4550), "0\r\n1\r\n");  // place 56

    // The tabs offer the week before.
    expectPage("/", {">Player 49<", "href=\"/?page=2\"", "href=\"/?week=2026-W50\""}, {">Player 50<"});
    // The second page holds places 51 to 61 and is the last, so there is no next link. The link
    // back to the first page is the plain address without a page number.
    expectPage("/?page=2", {">51<", ">Player 50<", ">Anna<", "rel=\"prev\" href=\"/\""}, {"rel=\"next\""});
    expectPage("/?week=2026-W51", {"Week 51, 2026", ">Player 0<"});
    expectPage("/?week=2026-W50", {}, {">Player 0<"});
    // Page 0 and page 3 lie outside the two that exist, 2026 has no week 54, a week is no month,
    // and only one period may be given. The last number is too large for 64 bits and must be
    // refused rather than wrap round to a valid page.
    for (const char* bad : {"/?page=0", "/?page=abc", "/?page=3", "/?week=2026-W54", "/?month=2026-W51",
                            "/?month=2026-12&week=2026-W51", "/?page=99999999999999999999"})
        EXPECT_EQ(web().Get(bad)->status, 404) << bad;

    // Five places above (51, Player 50) and below (61, Player 59).
    expectPage("/user/default.asp", {"Around you", "<tr class=\"me\"><td class=\"num\">56<", ">Player 50<", ">Player 59<"},
               {">Player 49<"}, {{"Cookie", signIn("anna@example.org", "geheim12")}});
}

TEST_P(PagesTest, SignUpRefusesBadEntriesAndKeepsWhatWasTyped)
{
    // An empty repeat makes signUp() send the password twice, so only the case about differing
    // passwords fails for that reason. The long password has 17 characters, one above the limit;
    // the one the game cannot type ends in a euro sign.
    const struct {
        const char* what;
        std::string email, nickname, password, again, message;
    } cases[] = {
        {"bad address", "anna@", "Anna", "geheim12", "", "valid e-mail address"},
        {"nickname with @", "anna@example.org", "a@b", "geheim12", "", "nickname of 2 to 24"},
        {"short password", "anna@example.org", "Anna", "abc", "", "password of 6 to 16"},
        {"password too long for the game", "anna@example.org", "Anna", "abcdefghijklmnopq", "", "password of 6 to 16"},
        {"password the game cannot type", "anna@example.org", "Anna", "geheim\xE2\x82\xAC", "", "password of 6 to 16"},
        {"passwords differ", "anna@example.org", "Anna", "geheim12", "geheim13", "differ"},
        {"an address that asked for no mail", "quiet@example.org", "Anna", "geheim12", "", "asked us not to mail"},
    };
    // The list is kept by the key made from an address, so entries are added and looked up through
    // addressKey().
    server_->store().addDoNotMail(addressKey("quiet@example.org"), now_);
    for (const auto& c : cases) {
        auto res = signUp(c.email, c.nickname, c.password, c.again);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 400) << c.what;
        EXPECT_TRUE(has(res, c.message)) << c.what;
        // The address comes back in the form so that it need not be typed again, escaped because
        // it is whatever the visitor sent. The password must not come back in the page.
        EXPECT_TRUE(has(res, "value=\"" + htmlEscape(c.email) + "\"")) << c.what;
        EXPECT_FALSE(has(res, c.password)) << c.what;
        EXPECT_TRUE(res->get_header_value("Set-Cookie").empty()) << c.what;
    }
    // The refused entries left no member behind, so the valid sign-up that follows can use the
    // same address and nickname.
    EXPECT_FALSE(server_->store().memberByEmail("anna@example.org"));
    ASSERT_EQ(signUp("anna@example.org", "Anna", "geheim12")->status, 200);
    // Anna has not confirmed her address yet, but her nickname is already reserved.
    EXPECT_TRUE(has(signUp("bob@example.org", "Anna", "geheim12"), "nickname is taken"));
    auto script = signUp("eve@example.org", "<script>", "geheim12");
    EXPECT_FALSE(has(script, "<script>"));
}

TEST_P(PagesTest, ASignUpCountsOnceItsAddressIsConfirmedByAButtonBehindTheLink)
{
    auto res = signUp("anna@example.org", "Anna", "geheim12");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(has(res, "Check your mail"));
    // Signing up does not sign in; the visitor has to use the new password for that.
    EXPECT_TRUE(res->get_header_value("Set-Cookie").empty());
    const auto box = outbox("confirm");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].recipient, "anna@example.org");
    EXPECT_EQ(box[0].body.find("token="), std::string::npos);  // the link is made as it is sent

    // Meanwhile the game registers his scores, with its usual answer, but nobody ranks them.
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 800), "0\r\n1\r\n");
    EXPECT_FALSE(has(web().Get("/"), ">Anna<"));
    const std::string cookie = signIn("anna@example.org", "geheim12");
    ASSERT_FALSE(cookie.empty());
    EXPECT_TRUE(has(web().Get("/user/default.asp", {{"Cookie", cookie}}), "not confirmed yet"));
    EXPECT_TRUE(has(web().Get("/", {{"Cookie", cookie}}), "not confirmed yet"));
    // The reminder is for the member alone; the same page without the cookie does not show it.
    EXPECT_FALSE(has(web().Get("/"), "not confirmed yet"));

    const std::string token = sentAddressToken(server_->store(), "anna@example.org", now_);
    ASSERT_EQ(token.size(), 64u);
    // Opening the link only shows a button. The token has to survive repeated opening, because the
    // real confirmation comes after it.
    for (int i = 0; i < 2; ++i) {  // a mail scanner opening the link changes nothing
        auto page = web().Get("/confirm?token=" + token);
        EXPECT_EQ(page->status, 200);
        EXPECT_TRUE(has(page, "action=\"/confirm\""));
        EXPECT_TRUE(has(page, "name=\"token\" value=\"" + token + "\""));
    }
    EXPECT_FALSE(server_->store().memberByEmail("anna@example.org")->confirmed);
    // The button's post is what confirms. The 800 posted before now puts her in the standings, and
    // the session she already had goes on without the reminder.
    auto confirmed = submit("/confirm", httplib::Params{{"token", token}});
    EXPECT_EQ(confirmed->status, 200);
    EXPECT_TRUE(has(confirmed, "Welcome, Anna!"));
    EXPECT_TRUE(has(web().Get("/"), ">Anna<"));
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", cookie}}), "not confirmed yet"));
    // The token is spent by its first use, and an empty one matches nobody.
    EXPECT_EQ(submit("/confirm", httplib::Params{{"token", token}})->status, 404);
    EXPECT_EQ(web().Get("/confirm?token=")->status, 404);

    // A link expires with the hour; the member page sends a new one, three an hour at most.
    ASSERT_EQ(signUp("bob@example.org", "Bob", "geheim12")->status, 200);
    const std::string late = sentAddressToken(server_->store(), "bob@example.org", now_);
    // One second more than the hour a link lives.
    now_ += 3601;
    EXPECT_EQ(web().Get("/confirm?token=" + late)->status, 404);
    EXPECT_EQ(submit("/confirm", httplib::Params{{"token", late}})->status, 404);
    // A member can sign in before confirming; otherwise there would be no way to ask for a new
    // link.
    const std::string bob = signIn("bob@example.org", "geheim12");
    // The fourth request gets the same friendly answer but queues nothing, so the limit shows only
    // in the number of mails.
    for (int i = 0; i < 4; ++i) {
        auto again = submit("/user/confirm-again", "", {{"Cookie", bob}});
        EXPECT_TRUE(has(again, "A new link is on its way")) << i;
    }
    size_t bobs = 0;
    for (const auto& m : outbox("confirm")) bobs += m.recipient == "bob@example.org";
    // One mail from the sign-up and three from the member page.
    EXPECT_EQ(bobs, 1u + 3u);
    EXPECT_EQ(submit("/user/confirm-again", "")->status, 403);
    ASSERT_TRUE(confirmAddress(server_->store(), "bob@example.org", now_));
    EXPECT_TRUE(server_->store().memberByEmail("bob@example.org")->confirmed);
}

TEST_P(PagesTest, ASignUpWithAMembersAddressIsAnsweredLikeANewOneAndTellsTheOwner)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    auto fresh = signUp("new@example.org", "Neu", "geheim12");
    auto taken = signUp("ANNA@example.org", "Other", "anders12");
    ASSERT_TRUE(fresh && taken);
    // Status, body and cookies must match exactly. Any difference would tell a stranger that the
    // address belongs to a member, so new text on this page has to appear in both cases.
    EXPECT_EQ(taken->status, fresh->status);
    EXPECT_EQ(taken->body, fresh->body);
    EXPECT_EQ(taken->get_header_value("Set-Cookie"), fresh->get_header_value("Set-Cookie"));
    EXPECT_FALSE(server_->store().memberByEmail("anna@example.org")->nickname != "Anna");
    EXPECT_FALSE(signIn("anna@example.org", "geheim12").empty());  // her password stays
    const auto told = outbox("taken");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].recipient, "anna@example.org");
    // The owner's mail points to the password page, in case he has forgotten the account and
    // signed up again himself.
    EXPECT_NE(told[0].body.find("/getpass.asp"), std::string::npos);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signUp("anna@example.org", "Other", "anders12")->body, fresh->body);
    // Four attempts in all, the first above and three here, but only three mails.
    EXPECT_EQ(outbox("taken").size(), 3u);  // three an hour

    // Someone else signed up with an address first: its owner is told too, and a new password
    // from the password page makes the account his, confirmed, and ends the other's sessions.
    const std::string squatter = signIn("new@example.org", "geheim12");
    EXPECT_EQ(signUp("new@example.org", "Neu2", "meins123")->body, fresh->body);
    ASSERT_EQ(outbox("taken").back().recipient, "new@example.org");
    submit("/getpass.asp", httplib::Params{{"mail", "new@example.org"}});
    const std::string reset = sentResetToken();
    ASSERT_EQ(submit("/reset", httplib::Params{{"token", reset}, {"password", "meins123"}, {"password2", "meins123"}})->status,
              200);
    // The reset link could only be read in the mailbox of that address, so using it confirms the
    // address as well.
    EXPECT_TRUE(server_->store().memberByEmail("new@example.org")->confirmed);
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", squatter}}), "Hello"));
    EXPECT_EQ(postScore("new@example.org", "meins123", 500), "0\r\n1\r\n");
    EXPECT_TRUE(has(web().Get("/"), ">500<"));

    // A taken nickname is told first, whoever's the address.
    EXPECT_TRUE(has(signUp("anna@example.org", "Neu", "geheim12"), "nickname is taken"));
    EXPECT_TRUE(has(signUp("zed@example.org", "Neu", "geheim12"), "nickname is taken"));
}

TEST_P(PagesTest, TheAccountPageChangesThePasswordAndEndsEveryOtherSession)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    const std::string cookie = signIn("anna@example.org", "geheim12");
    // A second session of the same member, to be ended by the password change made in the first.
    const std::string other = signIn("anna@example.org", "geheim12");
    EXPECT_TRUE(has(web().Get("/user/account"), "action=\"/user/login\""));
    auto page = web().Get("/user/account", {{"Cookie", cookie}});
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    // The token field must follow each form's opening tag directly; a form without it would be
    // refused when sent.
    for (const char* form : {"/user/password", "/user/email", "/user/nickname", "/user/delete"})
        EXPECT_TRUE(has(page, "action=\"" + std::string(form) + "\"><input type=\"hidden\" name=\"form_token\"")) << form;
    EXPECT_TRUE(has(page, "href=\"/user/export\""));
    EXPECT_TRUE(has(page, "href=\"/user/account?lang=de\""));  // the language links stay on the page
    EXPECT_TRUE(has(web().Get("/user/default.asp", {{"Cookie", cookie}}), "href=\"/user/account\""));
    // An open reset link from before the change. It has to stop working with the old password,
    // which is checked at the end.
    submit("/getpass.asp", httplib::Params{{"mail", "anna@example.org"}});
    const std::string reset = sentResetToken();

    // A wrong current password is a refusal of permission (403); a problem with the new one is a
    // bad entry (400).
    const struct {
        const char* what;
        std::string old, fresh, again;
        int status;
        const char* message;
    } cases[] = {
        {"wrong current password", "falsch12", "neues123", "neues123", 403, "password is wrong"},
        {"new ones differ", "geheim12", "neues123", "neues124", 400, "differ"},
        {"new one too short", "geheim12", "kurz", "kurz", 400, "password of 6 to 16"},
    };
    for (const auto& c : cases) {
        auto res = submit("/user/password", httplib::Params{{"password", c.old}, {"new", c.fresh}, {"new2", c.again}},
                          {{"Cookie", cookie}});
        EXPECT_EQ(res->status, c.status) << c.what;
        EXPECT_TRUE(has(res, c.message)) << c.what;
    }
    // None of the refused attempts changed anything: the old password still signs in.
    EXPECT_FALSE(signIn("anna@example.org", "geheim12").empty());
    auto changed = submit("/user/password", httplib::Params{{"password", "geheim12"}, {"new", "neues123"}, {"new2", "neues123"}},
                          {{"Cookie", cookie}});
    EXPECT_EQ(changed->status, 200);
    EXPECT_TRUE(has(changed, "Your password is changed"));
    // The change ends the session that made it too and hands out a new cookie, so the member stays
    // signed in here and nowhere else.
    const std::string renewed = changed->get_header_value("Set-Cookie");
    ASSERT_FALSE(renewed.empty());
    EXPECT_TRUE(has(web().Get("/user/default.asp", {{"Cookie", renewed.substr(0, renewed.find(';'))}}), "Hello, Anna"));
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", other}}), "Hello, Anna"));
    EXPECT_EQ(web().Get("/reset?token=" + reset)->status, 404);
    EXPECT_TRUE(signIn("anna@example.org", "geheim12").empty());
    EXPECT_EQ(postScore("anna@example.org", "neues123", 100), "0\r\n1\r\n");
}

TEST_P(PagesTest, TheAccountPageChangesTheAddressOnlyByTheNewAddresssLink)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    ASSERT_TRUE(becomeMember("bob@example.org", "Bob", "geheim12"));
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 640), "0\r\n1\r\n");
    const std::string cookie = signIn("anna@example.org", "geheim12");
    // Uses the one cookie from above throughout. It goes on working after the address has changed,
    // because a session belongs to the member and not to the address.
    const auto ask = [&](const std::string& email, const std::string& password) {
        return submit("/user/email", httplib::Params{{"email", email}, {"password", password}}, {{"Cookie", cookie}});
    };
    EXPECT_EQ(ask("anna@new.example", "falsch12")->status, 403);
    EXPECT_EQ(ask("anna@", "geheim12")->status, 400);
    server_->store().addDoNotMail(addressKey("quiet@example.org"), now_);
    EXPECT_TRUE(has(ask("quiet@example.org", "geheim12"), "asked us not to mail"));
    auto free = ask("Anna@New.example", "geheim12");
    // Bob's address gets the very same answer as a free one, and bob is told by mail, just as at
    // sign-up.
    auto takenAddress = ask("bob@example.org", "geheim12");
    EXPECT_EQ(free->status, 200);
    EXPECT_TRUE(has(free, "on its way to the new address"));
    EXPECT_EQ(takenAddress->body, free->body);
    ASSERT_EQ(outbox("taken").size(), 1u);
    EXPECT_EQ(outbox("taken")[0].recipient, "bob@example.org");
    EXPECT_EQ(server_->store().memberByEmail("anna@example.org")->nickname, "Anna");  // nothing changed yet

    // The address was typed with a capital N but is stored in lower case, and the mail is looked
    // up by that spelling.
    const std::string token = sentAddressToken(server_->store(), "anna@new.example", now_);
    ASSERT_EQ(token.size(), 64u);
    // Opening the link still changes nothing; the member keeps the old address until the button is
    // pressed.
    EXPECT_EQ(web().Get("/confirm?token=" + token)->status, 200);
    EXPECT_TRUE(server_->store().memberByEmail("anna@example.org"));
    auto changed = submit("/confirm", httplib::Params{{"token", token}});
    EXPECT_EQ(changed->status, 200);
    EXPECT_TRUE(has(changed, "Address changed"));
    EXPECT_FALSE(server_->store().memberByEmail("anna@example.org"));
    const auto moved = server_->store().memberByEmail("anna@new.example");
    ASSERT_TRUE(moved);
    // The member is the same one under a new address, so the score posted under the old address is
    // still there.
    EXPECT_EQ(server_->store().scoreCount(moved->id), 1);
    EXPECT_TRUE(has(web().Get("/"), ">640<"));
    EXPECT_EQ(postScore("anna@new.example", "geheim12", 700), "0\r\n1\r\n");
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 700), "2\r\n1\r\n");  // no such member now

    // An address another member took before the link was opened stays his.
    EXPECT_EQ(ask("carl@example.org", "geheim12")->status, 200);  // the session is the member's, whatever his address
    // The link is made while the address is still free, and only then does someone else sign up
    // with it and confirm it.
    const std::string carls = sentAddressToken(server_->store(), "carl@example.org", now_);
    ASSERT_TRUE(becomeMember("carl@example.org", "Carl", "geheim12"));
    auto late = submit("/confirm", httplib::Params{{"token", carls}});
    // A conflict and not an unknown link: the token is good, but the address now belongs to
    // another member.
    EXPECT_EQ(late->status, 409);
    EXPECT_EQ(server_->store().memberByEmail("carl@example.org")->nickname, "Carl");
}

TEST_P(PagesTest, TheAccountPageRenamesOnceADayExportsAndDeletes)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    ASSERT_TRUE(becomeMember("bob@example.org", "Bob", "geheim12"));
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 640), "0\r\n1\r\n");
    std::string cookie = signIn("anna@example.org", "geheim12");
    // Captures the cookie by reference, because a new one is assigned when the day has passed.
    const auto rename = [&](const std::string& nickname) {
        return submit("/user/nickname", httplib::Params{{"nickname", nickname}}, {{"Cookie", cookie}});
    };
    // "bob" collides with "Bob" after case folding. The Cyrillic literal is split so that the "b"
    // after \xBE is not taken as part of the escape.
    const struct {
        const char* what;
        std::string nickname;
        int status;
        const char* message;
    } refusals[] = {
        {"another's", "bob", 400, "nickname is taken"},
        {"confusable with another's", "B\xD0\xBE" "b", 400, "nickname is taken"},  // a Cyrillic o
        {"not a nickname", "a@b", 400, "nickname of 2 to 24"},
    };
    for (const auto& r : refusals) {
        auto res = rename(r.nickname);
        EXPECT_EQ(res->status, r.status) << r.what;
        EXPECT_TRUE(has(res, r.message)) << r.what;
    }
    // The refused names did not use up the day's change, so this one still goes through.
    auto renamed = rename("Annabel");
    EXPECT_EQ(renamed->status, 200);
    EXPECT_TRUE(has(renamed, "Your nickname is changed"));
    EXPECT_TRUE(has(web().Get("/"), ">Annabel<"));
    EXPECT_TRUE(has(web().Get("/user/account", {{"Cookie", cookie}}), "less than a day ago"));
    EXPECT_TRUE(has(rename("Anne"), "less than a day ago"));
    // Exactly 24 hours are enough for the next rename.
    now_ += 86400;
    cookie = signIn("anna@example.org", "geheim12");  // the day ended the session too
    EXPECT_EQ(rename("Anne")->status, 200);

    auto data = web().Get("/user/export", {{"Cookie", cookie}});
    EXPECT_EQ(data->status, 200);
    EXPECT_EQ(data->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_NE(data->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    EXPECT_TRUE(has(data, "\"email\": \"anna@example.org\""));
    // Values are exported as text, so the score appears in quotes.
    EXPECT_TRUE(has(data, "\"score\": \"640\""));
    // Searches for the hash actually stored for her, so the check holds whatever form the hash
    // has.
    EXPECT_FALSE(has(data, server_->store().memberByEmail("anna@example.org")->passwordHash));
    // Without a session the address gives away nothing of hers.
    EXPECT_FALSE(has(web().Get("/user/export"), "anna@example.org"));

    const auto remove = [&](const std::string& password) {
        return submit("/user/delete", httplib::Params{{"password", password}}, {{"Cookie", cookie}});
    };
    // The session alone is not enough to delete an account; the password is asked for again.
    EXPECT_EQ(remove("falsch12")->status, 403);
    ASSERT_TRUE(server_->store().memberByEmail("anna@example.org"));
    auto gone = remove("geheim12");
    EXPECT_EQ(gone->status, 200);
    EXPECT_TRUE(has(gone, "Account deleted"));
    EXPECT_FALSE(server_->store().memberByEmail("anna@example.org"));
    EXPECT_FALSE(has(web().Get("/"), ">Anne<"));
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", cookie}}), "Hello"));
    // The record of the deletion stays, but it names her only by the hash of her address. The key
    // is empty because these options set none.
    for (const auto& e : server_->store().audit()) EXPECT_EQ(e.subject.find("anna@"), std::string::npos) << e.action;
    EXPECT_EQ(server_->store().audit().back().subject, server_->store().addressHash("anna@example.org", ""));
    // Queued mail to her is dropped as well, so nothing reaches her after the deletion.
    for (const auto& m : outbox()) EXPECT_NE(m.recipient, "anna@example.org");
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 100), "2\r\n1\r\n");
}

TEST_P(PagesTest, MemberPageNeedsTheRightPasswordThenASession)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    postScore("anna@example.org", "geheim12", 640);
    // The game opens the member page with name and password in the address, so this path signs in
    // by GET.
    auto wrong = web().Get("/user/default.asp?computerid=X&gameid=28&loginname=anna@example.org&loginpassword=nope&showable=1");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    // A response may set several cookies, so each is looked at; only the session cookie is
    // forbidden here.
    for (size_t i = 0; i < wrong->get_header_value_count("Set-Cookie"); ++i)
        EXPECT_EQ(wrong->get_header_value("Set-Cookie", i).find("kruglauf_session"), std::string::npos);
    EXPECT_TRUE(has(wrong, "wrong"));

    // After the redirect the browser is on an address without the password, and the session is
    // carried by the cookie alone.
    auto right = web().Get("/user/default.asp?computerid=X&gameid=28&loginname=ANNA%40example.org&loginpassword=geheim12&showable=1");
    ASSERT_TRUE(right);
    ASSERT_EQ(right->status, 303);
    EXPECT_EQ(right->get_header_value("Location"), "/user/default.asp");  // no password in the address bar
    const std::string setCookie = right->get_header_value("Set-Cookie");
    EXPECT_NE(setCookie.find("SameSite=Lax"), std::string::npos);
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    auto page = web().Get("/user/default.asp", {{"Cookie", cookie}});
    EXPECT_TRUE(has(page, "Hello, Anna"));
    EXPECT_TRUE(has(page, ">640<"));
    // Even on her own page the address is shown masked: the first letter of each part and the
    // ending.
    EXPECT_TRUE(has(page, "a***@e***.org"));
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");

    // An unknown session value leads to the sign-in form, as if there were no cookie.
    auto forged = web().Get("/user/default.asp", {{"Cookie", "kruglauf_session=0123"}});
    EXPECT_TRUE(has(forged, "action=\"/user/login\""));
    EXPECT_FALSE(has(forged, "Hello, Anna"));

    // Sessions end when signing out, and after a day.
    const std::string second = signIn("anna@example.org", "geheim12");
    ASSERT_FALSE(second.empty());
    auto out = submit("/user/logout", "", {{"Cookie", second}});
    EXPECT_EQ(out->status, 303);
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", second}}), "Hello, Anna"));
    // The first session was not signed out, so here it is its age that ends it, at exactly 24
    // hours.
    now_ += 24 * 3600;
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", cookie}}), "Hello, Anna"));
}

TEST_P(PagesTest, PasswordResetByMailWorksOnceAndTellsNobodyWhoIsAMember)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    // A session from before the reset, to show later that the new password ends it.
    const std::string before = signIn("anna@example.org", "geheim12");
    auto stranger = submit("/getpass.asp", httplib::Params{{"mail", "nobody@example.org"}});
    auto member = submit("/getpass.asp", httplib::Params{{"mail", "Anna@example.org"}});
    ASSERT_TRUE(stranger && member);
    EXPECT_EQ(stranger->status, 200);
    // The page is the same for a stranger and a member. Only the outbox tells them apart, with one
    // mail for the member.
    EXPECT_EQ(stranger->body, member->body);
    const auto box = outbox("reset");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].recipient, "anna@example.org");
    EXPECT_EQ(box[0].body.find("token="), std::string::npos);  // the stored mail holds no live link
    const std::string token = sentResetToken();
    ASSERT_EQ(token.size(), 64u);
    submit("/getpass.asp", httplib::Params{{"mail", "anna@example.org"}});
    const std::string older = sentResetToken();

    auto form = web().Get("/reset?token=" + token);
    EXPECT_TRUE(has(form, "name=\"token\" value=\"" + token + "\""));
    // A refused entry must not spend the token, because the next request sends the same one again
    // and has to succeed.
    auto mismatch = submit("/reset", httplib::Params{{"token", token}, {"password", "neues123"}, {"password2", "neues124"}});
    EXPECT_EQ(mismatch->status, 400);
    auto saved = submit("/reset", httplib::Params{{"token", token}, {"password", "neues123"}, {"password2", "neues123"}});
    EXPECT_EQ(saved->status, 200);
    // The game is held to the new password at once: 3 for the old one, 0 for the new.
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 100), "3\r\n1\r\n");
    EXPECT_EQ(postScore("anna@example.org", "neues123", 100), "0\r\n1\r\n");
    auto again = submit("/reset", httplib::Params{{"token", token}, {"password", "zweites1"}, {"password2", "zweites1"}});
    EXPECT_EQ(again->status, 404);
    // The new password ended the other open link and the session from before.
    EXPECT_EQ(web().Get("/reset?token=" + older)->status, 404);
    EXPECT_FALSE(has(web().Get("/user/default.asp", {{"Cookie", before}}), "Hello, Anna"));

    // Three reset mails an hour; a fourth request is answered alike and mails nothing.
    now_ += 2 * 3600;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(submit("/getpass.asp", httplib::Params{{"mail", "anna@example.org"}})->body, member->body);
    EXPECT_EQ(outbox("reset").size(), 3u);  // the two unsent ones went with the password change
    const std::string late = sentResetToken();
    // One second past the hour, counted from when sentResetToken() made the link and not from the
    // request.
    now_ += 3601;  // the link works for an hour after its mail went out
    EXPECT_EQ(web().Get("/reset?token=" + late)->status, 404);
}

TEST_P(PagesTest, SendTheGameAsksFirstAndMailsEachFriendOnceADay)
{
    const std::string path = "/sendgamefromgame.asp?computerid=12345678-1234-5678-0123-456789ABCDEF&gameid=28";
    // The page the game opens only asks; a page elsewhere that fires it queues nothing.
    auto asked = web().Get(path + "&from=anna@example.org&to=Fritz@Example.org");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->status, 200);
    EXPECT_TRUE(has(asked, "f***@e***.org"));
    EXPECT_TRUE(has(asked, "anna@example.org"));
    EXPECT_TRUE(has(asked, "method=\"post\" action=\"/sendgamefromgame.asp\""));
    EXPECT_FALSE(has(asked, "value=\"Fritz@"));  // the form carries the address as the server read it
    // A plain link can be fired from any page, so only the post may queue a mail.
    EXPECT_TRUE(outbox().empty());
    auto sent = sendGame("anna@example.org", "fritz@example.org");
    EXPECT_TRUE(has(sent, "The game is on its way"));
    EXPECT_FALSE(has(sent, "fritz@example.org"));
    auto box = outbox();
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].recipient, "fritz@example.org");
    EXPECT_NE(box[0].subject.find("anna@example.org"), std::string::npos);
    EXPECT_NE(box[0].body.find("anna@example.org thinks you would enjoy Kruglauf"), std::string::npos);
    EXPECT_NE(box[0].body.find("http://client.test/download"), std::string::npos);
    // The queued text holds a slot in place of the do-not-mail link, which is filled in when the
    // mail is sent.
    EXPECT_NE(box[0].body.find(kDoNotMailSlot), std::string::npos);
    EXPECT_EQ(box[0].body.find("once"), std::string::npos);

    // One mail a day to a friend from all senders together.
    EXPECT_TRUE(has(sendGame("anna@example.org", "fritz@example.org"), "Already sent today"));
    // The limit is on the friend, so a different sender is turned away as well.
    EXPECT_TRUE(has(sendGame("bob@example.org", "fritz@example.org"), "Already sent today"));
    EXPECT_EQ(outbox().size(), 1u);
    // Ten friends a day from one sender.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(has(sendGame("anna@example.org", "f" + std::to_string(i) + "@example.org"), "on its way"));
    EXPECT_TRUE(has(sendGame("anna@example.org", "eleventh@example.org"), "ten friends today"));
    EXPECT_EQ(outbox().size(), 10u);
    // The do-not-mail list, by the link of a mail as it is sent.
    now_ += 86400;
    // Takes a single mail, the one to fritz that was queued first; its link is the one followed
    // below.
    const auto due = server_->store().claimMail(now_, 120, 1);
    ASSERT_EQ(due.size(), 1u);
    Mailer mailer(server_->store(), MailSettings{}, [this] { return now_.load(); }, [](const std::string&) {});
    const std::string body = mailer.bodyToSend(due[0], now_);
    // "/do-not-mail?token=" is 19 characters long, followed by the 64 of the token.
    const std::string token = body.substr(body.find("/do-not-mail?token=") + 19, 64);
    auto question = web().Get("/do-not-mail?token=" + token);
    EXPECT_TRUE(has(question, "action=\"/do-not-mail\""));
    EXPECT_FALSE(server_->store().isDoNotMail(addressKey("fritz@example.org")));  // asking changes nothing
    EXPECT_EQ(submit("/do-not-mail", httplib::Params{{"token", token}})->status, 200);
    EXPECT_TRUE(has(sendGame("bob@example.org", "fritz@example.org"), "asked us not to mail it"));
    // Differs in the first character only, so it has the right length and form but belongs to no
    // address.
    const std::string other = (token[0] == '0' ? "1" : "0") + token.substr(1);
    EXPECT_EQ(submit("/do-not-mail", httplib::Params{{"token", other}})->status, 404);

    // Both addresses missing, the friend's missing, a line break that would start another mail
    // header, and a friend who is the sender. Page and post each have to refuse them.
    const char* bad[] = {"&from=&to=", "&from=anna@example.org&to=", "&from=anna@example.org&to=x%0D%0ABcc:y@z.de",
                         "&from=anna@example.org&to=anna@example.org"};
    for (const char* query : bad) {
        EXPECT_EQ(web().Get(path + query)->status, 400) << query;
        // Skips the leading "&", which belongs to the query but not to a form body.
        EXPECT_EQ(submit("/sendgamefromgame.asp", std::string(query + 1))->status, 400)
            << query;
    }
    EXPECT_EQ(outbox().size(), 10u);
}

TEST_P(PagesTest, AFormPostedFromAnotherSiteChangesNothing)
{
    // The origin includes the port, which is chosen when the server starts.
    const std::string self = "http://127.0.0.1:" + std::to_string(server_->port());
    // A cross-site or same-site label is refused, even beside our own origin. An origin of "null"
    // passes only if the browser itself says same-origin. Without either header the token alone
    // decides, so clients that send neither still work.
    const struct {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"another site's page", {{"Origin", "https://evil.example"}}, 403},
        {"a browser naming it cross-site", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"an opaque origin", {{"Origin", "null"}}, 403},
        {"this site's own page", {{"Origin", self}, {"Sec-Fetch-Site", "same-origin"}}, 200},
        {"this site's page under no-referrer", {{"Origin", "null"}, {"Sec-Fetch-Site", "same-origin"}}, 200},
        {"another site naming us", {{"Origin", self}, {"Sec-Fetch-Site", "same-site"}}, 403},
        {"no browser headers at all", {}, 200},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new friend for each case, so that the limit of one mail a day never decides the
        // outcome.
        const std::string to = "f" + std::to_string(++n) + "@example.org";
        const size_t before = outbox().size();
        // submit() adds a valid token in each case, so a 403 here comes from the headers.
        auto res = submit("/sendgamefromgame.asp",
                          "computerid=X&gameid=28&from=anna%40example.org&to=" + to.substr(0, to.find('@')) + "%40example.org",
                          c.headers);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        EXPECT_EQ(outbox().size(), before + (c.status == 200 ? 1 : 0)) << c.what;
    }
    // Every state-changing form is held to it; the program's own posts are not.
    for (const char* path : {"/signup", "/user/login", "/user/logout", "/getpass.asp", "/reset", "/do-not-mail", "/confirm",
                             "/user/confirm-again", "/user/password", "/user/email", "/user/nickname", "/user/delete"})
        EXPECT_EQ(submit(path, "", {{"Origin", "https://evil.example"}})->status, 403)
            << path;
    // The body is no report at all, yet the status is 200; the game reads its result from the body
    // and not from the status.
    EXPECT_EQ(web().Post("/r0005.asp", {{"Origin", "https://evil.example"}}, "x", "application/x-www-form-urlencoded")->status,
              200);
}

namespace {
// The Set-Cookie value of the form cookie of a response ("" when it sets none), and its attributes.
std::string setFormCookie(const httplib::Result& res, std::string* attributes = nullptr)
{
    for (size_t i = 0; i < res->get_header_value_count("Set-Cookie"); ++i) {
        const std::string c = res->get_header_value("Set-Cookie", i);
        if (c.rfind("kruglauf_form=", 0) != 0) continue;
        const size_t end = c.find(';');
        if (attributes) *attributes = c.substr(end);
        // "kruglauf_form=" is 14 characters long, and the value runs from there to the semicolon.
        return c.substr(14, end - 14);
    }
    return "";
}

// The value of the token field of the page's first form.
std::string formFieldOf(const httplib::Result& res)
{
    const std::string field = "name=\"form_token\" value=\"";
    const size_t at = res->body.find(field);
    return at == std::string::npos ? "" : res->body.substr(at + field.size(), res->body.find('"', at + field.size()) - at - field.size());
}
}  // namespace

TEST_P(PagesTest, FormsCarryTheTokenOfTheVisitorsCookie)
{
    // A visitor's first form page sets the cookie and carries its token; later pages keep it.
    auto first = web().Get("/signup");
    std::string attributes;
    const std::string token = setFormCookie(first, &attributes);
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(attributes, "; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(formFieldOf(first), token);
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");  // no shared cache hands it on
    const std::string cookie = "kruglauf_form=" + token;
    // A visitor who already has a good cookie keeps it, so forms open in several tabs go on
    // working together.
    auto again = web().Get("/getpass.asp", {{"Cookie", cookie}});
    EXPECT_EQ(setFormCookie(again), "");
    EXPECT_EQ(formFieldOf(again), token);
    // A cookie not of the server's making is replaced, never shown in a page.
    auto odd = web().Get("/signup", {{"Cookie", "kruglauf_form=\"><script>"}});
    EXPECT_EQ(setFormCookie(odd).size(), 64u);
    EXPECT_FALSE(has(odd, "<script>"));
    // Every posting form of a page gets it; pages without one set no cookie.
    EXPECT_EQ(setFormCookie(web().Get("/")), "");
    ASSERT_EQ(signUp("anna@example.org", "Anna", "geheim12")->status, 200);
    // Session and form cookie travel in one header. The logout form carries the token of the form
    // cookie, which has nothing to do with the session.
    auto member = web().Get("/user/default.asp", {{"Cookie", signIn("anna@example.org", "geheim12") + "; " + cookie}});
    EXPECT_TRUE(has(member, "action=\"/user/logout\"><input type=\"hidden\" name=\"form_token\" value=\"" + token + "\">"));

    // Only the cookie's own token, sent back with it, lets a form through.
    const std::string other = setFormCookie(web().Get("/signup"));
    ASSERT_EQ(other.size(), 64u);
    ASSERT_NE(other, token);
    std::string wrong = token;
    // Changes one character to a different digit, so length and form still fit and only the value
    // is wrong.
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    // Field and cookie must agree and also look like a token of the server's making. That is why
    // "abc" in both is refused although the two are equal.
    const struct {
        const char* what;
        std::string cookie, field;
        int status;
    } cases[] = {
        {"no token at all", "", "", 403},
        {"the cookie without the field", cookie, "", 403},
        {"the field without the cookie", "", token, 403},
        {"a wrong token", cookie, wrong, 403},
        {"the token of another visitor's cookie", "kruglauf_form=" + other, token, 403},
        {"a token cut short", cookie, token.substr(0, 63), 403},
        {"the same made-up value in both", "kruglauf_form=abc", "abc", 403},
        {"the page's own token", cookie, token, 200},
    };
    int n = 0;
    for (const auto& c : cases) {
        const size_t before = outbox().size();
        // An absent cookie or field is left out entirely rather than sent empty.
        httplib::Headers headers;
        if (!c.cookie.empty()) headers.emplace("Cookie", c.cookie);
        httplib::Params fields{{"computerid", "X"}, {"gameid", "28"}, {"from", "anna@example.org"},
                               {"to", "f" + std::to_string(++n) + "@example.org"}};
        if (!c.field.empty()) fields.emplace("form_token", c.field);
        // Posted directly, because submit() would add a valid token and hide what is being tested.
        auto res = web().Post("/sendgamefromgame.asp", headers, fields);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        EXPECT_EQ(has(res, "Form expired"), c.status == 403) << c.what;
        EXPECT_EQ(outbox().size(), before + (c.status == 200 ? 1 : 0)) << c.what;
    }
    // Each form route wants it, and says so in the visitor's language.
    for (const char* path : {"/signup", "/user/login", "/user/logout", "/getpass.asp", "/reset", "/do-not-mail",
                             "/sendgamefromgame.asp", "/confirm", "/user/confirm-again", "/user/password", "/user/email",
                             "/user/nickname", "/user/delete"}) {
        // Neither cookie nor field, and an empty body: the token is asked for before anything
        // else, so each route gives the same page.
        auto res = web().Post(path, {{"Accept-Language", "de"}}, "", "application/x-www-form-urlencoded");
        EXPECT_EQ(res->status, 403) << path;
        EXPECT_TRUE(has(res, "Formular abgelaufen")) << path;
    }

    // What the program posts itself, with bytes of its own, needs none.
    EXPECT_EQ(postScore("anna@example.org", "geheim12", 700), "0\r\n1\r\n");
    auto code = web().Post("/user/signin-code", "loginname=anna%40example.org&loginpassword=geheim12",
                           "application/x-www-form-urlencoded");
    EXPECT_EQ(code->status, 200);
    EXPECT_EQ(code->body.size(), 64u);
    auto proof = web().Post("/replay", "x", "application/octet-stream");
    EXPECT_EQ(proof->status, 200);  // the proof service's own answer to a broken recording
    EXPECT_FALSE(has(proof, "Form expired"));

    // Over HTTPS the cookie is kept to it.
    ServerOptions options = testOptions(db_.target);
    options.settings.baseUrl = "https://scores.example";
    // A new server on the same database. It still listens on plain HTTP here; the Secure attribute
    // follows from the public address in the options.
    start(options);
    setFormCookie(web().Get("/signup"), &attributes);
    EXPECT_EQ(attributes, "; Path=/; HttpOnly; SameSite=Strict; Secure");
}

TEST_P(PagesTest, TheServerMailsNoMoreThanItsHourlyShare)
{
    ServerOptions options = testOptions(db_.target);
    options.settings.mailPerHour = 3;
    start(options);
    // A different sender and friend each time, so the limits per friend and per sender stay out of
    // the way and only the server's own share is used up.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(has(sendGame("s" + std::to_string(i) + "@example.org", "f" + std::to_string(i) + "@example.org"), "on its way"));
    EXPECT_TRUE(has(sendGame("s9@example.org", "f9@example.org"), "as many mails as it may this hour"));
    now_ += 3601;
    // The mail refused an hour ago did not count as sent, otherwise this friend would already have
    // had one today.
    EXPECT_TRUE(has(sendGame("s9@example.org", "f9@example.org"), "on its way"));
}

TEST_P(PagesTest, RedirectsAndTheProgramsOtherPages)
{
    const struct {
        const char* path;
        int status;
        const char* location;
    } redirects[] = {
        {"/redirect.asp?gameid=28&button=new_user", 303, "/signup"},
        {"/redirect.asp?gameid=28&button=brewco", 302, "http://publisher.test/"},
        {"/redirect.asp?gameid=28&button=client", 302, "http://client.test/download"},
        {"/redirect.asp?gameid=28&button=other", 404, ""},
        {"/redirect.asp?gameid=27&button=client", 404, ""},
    };
    for (const auto& r : redirects) {
        // The client does not follow redirects by default, so the redirect itself can be examined
        // and nothing outside is contacted.
        auto res = web().Get(r.path);
        ASSERT_TRUE(res) << r.path;
        EXPECT_EQ(res->status, r.status) << r.path;
        EXPECT_EQ(res->get_header_value("Location"), r.location) << r.path;
    }
    EXPECT_TRUE(has(web().Get("/dll/"), "libcurl"));
    EXPECT_TRUE(has(web().Get("/version.asp?gameid=1"), "up to date"));
    auto missing = web().Get("/nothing/here");
    EXPECT_EQ(missing->status, 404);
    // Even an unknown address is answered with a whole page.
    EXPECT_TRUE(has(missing, "<!doctype html>"));
}

TEST_P(PagesTest, PagesSpeakGermanWhenAskedTo)
{
    ASSERT_TRUE(becomeMember("anna@example.org", "Anna", "geheim12"));
    // The choice in the address wins over the browser's language, and so does the cookie from an
    // earlier choice. Between languages the browser lists, the preferred one counts, not the mere
    // presence of German.
    const struct {
        const char* what;
        httplib::Headers headers;
        std::string path;
        bool german;
    } cases[] = {
        {"nothing asked", {}, "/", false},
        {"browser prefers German", {{"Accept-Language", "de-DE,de;q=0.9,en;q=0.5"}}, "/", true},
        {"browser prefers English", {{"Accept-Language", "en-GB,de;q=0.5"}}, "/", false},
        {"chosen on the page", {{"Accept-Language", "en"}}, "/?lang=de", true},
        {"chosen back", {{"Accept-Language", "de"}}, "/?lang=en", false},
        {"remembered choice", {{"Accept-Language", "en"}, {"Cookie", "kruglauf_lang=de"}}, "/", true},
    };
    for (const auto& c : cases) {
        auto res = web().Get(c.path, c.headers);
        ASSERT_TRUE(res) << c.what;
        // Checked in both directions: the German title must be missing exactly when the English
        // one is there.
        EXPECT_EQ(has(res, "<html lang=\"de\">"), c.german) << c.what;
        EXPECT_EQ(has(res, "Bestenliste: Insgesamt"), c.german) << c.what;
        EXPECT_EQ(has(res, "Standings: All time"), !c.german) << c.what;
    }
    auto chosen = web().Get("/?lang=de");
    // Choosing a language in the address also stores it in the cookie that the remembered choice
    // relies on.
    EXPECT_NE(chosen->get_header_value("Set-Cookie").find("kruglauf_lang=de"), std::string::npos);
    EXPECT_TRUE(has(web().Get("/?month=2026-03&lang=de"), "M\xC3\xA4rz 2026"));
    auto wrong = submit("/user/login", "email=anna%40example.org&password=nope", {{"Accept-Language", "de"}});
    EXPECT_TRUE(has(wrong, "Mitgliedsname oder Passwort stimmen nicht."));
    // The friend's language is unknown, so the mail is written in the language of the sender's
    // request.
    submit("/sendgamefromgame.asp", "computerid=X&gameid=28&from=anna%40example.org&to=fritz%40example.org",
           {{"Accept-Language", "de"}});
    const auto box = outbox("game");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].subject, "anna@example.org schickt dir Kruglauf");
    EXPECT_NE(box[0].body.find("anna@example.org meint, Kruglauf k\xC3\xB6nnte dir gefallen"), std::string::npos);
}

// Runs each test above once per back end; one that cannot be opened is skipped in SetUp().
INSTANTIATE_TEST_SUITE_P(Backends, PagesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);
