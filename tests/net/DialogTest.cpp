// The registration and send-the-game dialogs against a scripted dialog host and canned replies.
#include "platform/Settings.h"
#include <algorithm>

#include "NetFixture.h"
#include "net/Dialogs.h"
#include "platform/null/FakeHttpClient.h"

using F = FakeDialogHost;
using namespace RegistrationControl;

// Drives the registration dialog through a scripted host: each test queues canned server replies
// and box answers, lets run() play a list of steps, then looks at the recorded texts, requests,
// opened pages and counters. The score is 1200 both in the game's counter and as the best on
// offer, so a test can tell a score that was given up (0) from one that still stands (1200). The
// login record belongs to the fixture, not to the dialog, so a second run() in one test behaves
// like reopening the dialog.
class RegistrationTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        offer(1200);
        gameScore.Set(1200);
    }
    const FakeDialogHost::Run& run(std::vector<FakeDialogHost::Step> script)
    {
        // The script has to be in place before runModal, which plays it and adds an entry to
        // dialogs.runs. Each call builds a new dialog over the same record.
        dialogs.script = std::move(script);
        RegistrationDialog dialog(online, record, facts(&gameScore));
        dialogs.runModal(registrationDialogTemplate().value(), dialog);
        return dialogs.runs.back();
    }
    std::vector<FakeDialogHost::Step> login(const char* name = "ann@x.example", const char* password = "pw")
    {
        // The fields are filled before OK is pressed. Tests append further steps to this list to
        // carry on after the first attempt.
        return {F::type(LoginName, name), F::type(Password, password), F::press(Ok)};
    }
    // The OK button's captions in the order they were set.
    static std::vector<std::string> okCaptions(const FakeDialogHost::Run& r)
    {
        // The writes keep every text in the order it was set, repeats included, whereas texts
        // holds just the latest for each control. Only the writes can show that "Sending..." came
        // and went.
        std::vector<std::string> out;
        for (const auto& [id, text] : r.writes)
            if (id == Ok) out.push_back(text);
        return out;
    }
    // Score reports posted (the member page's sign-in code is asked for on a request of its own).
    size_t reportsSent() const
    {
        return size_t(std::count_if(http.requests.begin(), http.requests.end(),
                                    [](const HttpClient::Request& r) { return r.path == "/r0005.asp"; }));
    }
    // The game's own counter, which the dialog reaches through the facts it is given; a
    // registration sets it to zero.
    CheckedCounter gameScore;
};

TEST_F(RegistrationTest, OpensWithTitleTextsAndFocusOnTheName)
{
    // With no steps the dialog only opens, so everything recorded comes from its set-up.
    const auto& r = run({});
    EXPECT_EQ(r.templateId, 131);
    EXPECT_EQ(r.title, "Register your score (1200)");
    EXPECT_EQ(r.texts.at(Body), "Enter your member name and password.");
    EXPECT_EQ(r.texts.at(Ok), "OK");
    EXPECT_EQ(r.texts.at(Cancel), "Cancel");
    EXPECT_EQ(r.texts.at(NewUser), "New User");
    EXPECT_EQ(r.texts.at(NameGroup), "Member name");
    EXPECT_EQ(r.texts.at(PasswordGroup), "Password");
    EXPECT_EQ(r.texts.at(LoginName), "");
    EXPECT_EQ(r.focus, std::vector<int>{LoginName});
}

TEST_F(RegistrationTest, FocusGoesToThePasswordOrToOk)
{
    // Focus goes to the first thing still to be done: the name, then the password, and OK once
    // both are known.
    record.loginName = "ann@x.example";
    EXPECT_EQ(run({}).focus, std::vector<int>{Password});
    record.password = "pw";
    const auto& r = run({});
    EXPECT_EQ(r.focus, std::vector<int>{Ok});
    EXPECT_EQ(r.texts.at(LoginName), "ann@x.example");
    EXPECT_EQ(r.texts.at(Password), "pw");
}

TEST_F(RegistrationTest, IncompleteEntryDoesNothing)
{
    for (auto entry : {std::pair{"", "pw"}, std::pair{"ann@x.example", ""}}) {
        const auto& r = run(login(entry.first, entry.second));
        EXPECT_FALSE(r.ended);
        // The caption never turned to "Sending...", so the check for empty fields comes before any
        // sending begins.
        EXPECT_EQ(okCaptions(r), std::vector<std::string>{"OK"});
    }
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(browser.attempts.empty());
}

TEST_F(RegistrationTest, EntryIsCutToTheFieldLimits)
{
    http.replies = {FakeHttpClient::ok("9")};
    const auto& r = run({F::press(Ok)});
    // What is checked is the limit set on each field: 64 for the name, 16 for the password.
    EXPECT_EQ(r.limits.at(LoginName), 64);
    EXPECT_EQ(r.limits.at(Password), 16);
}

TEST_F(RegistrationTest, RegisteredResetsScoresStoresLoginAndOffersTheMemberPage)
{
    // A value unlike any other in the report, so that it can be recognised in field f5b.
    totalPlayTime = 12000;
    global::tamperFlag = 0;
    http.replies = {FakeHttpClient::ok("0")};
    const auto& r = run(login());

    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.result, 0);
    // A successful report goes from "OK" to "Sending..." and the dialog then closes, so no third
    // caption is set.
    EXPECT_EQ(okCaptions(r), (std::vector<std::string>{"OK", "Sending..."}));
    auto form = decodeForm(http.requests.at(0).body, kTestKey);
    EXPECT_EQ(form["f4"], "1200");
    EXPECT_EQ(form["f5"], "61000");
    EXPECT_EQ(form["f5b"], "12000");
    EXPECT_EQ(record.score, 0);

    // Both the game's counter and the best on offer are cleared, so the same score is not offered
    // a second time.
    EXPECT_EQ(gameScore.Get(), 0);
    EXPECT_EQ(bestOffered.Get(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Registered");
    EXPECT_EQ(dialogs.boxes[0].buttons, DialogHost::Buttons::OkCancel);

    // The member name is remembered in the settings after a registration, as a plain string.
    auto last = settings.read(Settings::kLastLogin.name);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->type, KeyValueStore::Type::String);
    EXPECT_EQ(last->bytes, "ann@x.example");
    // The password goes into the request only.
    for (const auto& [name, value] : settings.values) EXPECT_EQ(value.bytes.find("pw"), std::string::npos) << name;
    for (const auto& [name, value] : identity.values) EXPECT_EQ(value.bytes.find("pw"), std::string::npos) << name;

    // The member page is signed in by a one-time code the program asked for; no password in it.
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(http.requests[1].path, "/user/signin-code");
    // No answer was queued for the box and the page opened, so the fake host answers OK by
    // default. The only canned reply went to the report, and the page opens even so, with an
    // address that carries no code.
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0], "http://www.test/user/default.asp?computerid=" + FormatComputerId(thisComputer) +
                                     "&gameid=28&showable=1");
}

TEST_F(RegistrationTest, RegisteredAndCancelledOpensNoPage)
{
    // The reply "1" counts as registered, just as "0" does. Cancel in the box declines only the
    // member page: the name is stored and the score cleared all the same.
    http.replies = {FakeHttpClient::ok("1")};
    dialogs.answers = {DialogId::Cancel};
    const auto& r = run(login());
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(browser.attempts.empty());
    EXPECT_EQ(settings.read(Settings::kLastLogin.name)->bytes, "ann@x.example");
    EXPECT_EQ(bestOffered.Get(), 0);
}

TEST_F(RegistrationTest, AClosedCompetitionIsSaidAndTheScoreNoLongerOffered)
{
    // A first line of 5 clears the score as a registration does, but shows a box with OK alone.
    // The 1 on the second line opens no version page, while the 3 and the 5 used further down do.
    http.replies = {FakeHttpClient::ok("5\r\n1\r\n")};
    const auto& r = run(login());
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(gameScore.Get(), 0);
    EXPECT_EQ(bestOffered.Get(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "The competition has closed");
    EXPECT_NE(dialogs.boxes[0].text.find("no longer takes part"), std::string::npos);
    EXPECT_EQ(dialogs.boxes[0].buttons, DialogHost::Buttons::Ok);
    EXPECT_EQ(settings.read("lastLogin")->bytes, "ann@x.example");
    EXPECT_TRUE(browser.attempts.empty());  // no member page
    EXPECT_EQ(http.requests.size(), 1u);    // and nothing sent after the report
}

TEST_F(RegistrationTest, TamperFlagTravelsWithTheReport)
{
    global::tamperFlag = 1;
    http.replies = {FakeHttpClient::ok("9")};
    run(login());
    auto form = decodeForm(http.requests.at(0).body, kTestKey);
    // The flag shows in the sign of the reported score: 1200 goes out as -1200.
    EXPECT_EQ(form["f4"], "-1200");
    EXPECT_EQ(record.score, 0);
}

// Replies that do not register: the dialog stays open with "Try again" and says why in its text;
// only a missing web library still opens a page by itself.
struct FailureCase {
    // Also used as the test's name, so it must be unique and hold only characters GoogleTest
    // allows there.
    const char* name;
    HttpClient::Response reply;  // error 0 and status 0: no HTTP client (status -1)
    const char* said;            // the dialog's text afterwards
    const char* page;            // opened unasked, or null
    const char* thirdButton;     // what the third button offers afterwards
};

class RegistrationFailures : public RegistrationTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RegistrationFailures, SayWhyAndOfferAnotherTry)
{
    const FailureCase& c = GetParam();
    // A reply with no error and no status is not queued; it tells the test to take the HTTP client
    // away. The error page has error 0 too, but its status of 500 keeps it among the real replies.
    if (c.reply.error != 0 || c.reply.httpStatus != 0)
        http.replies = {c.reply};
    else
        online.http = nullptr;
    const auto& r = run(login());
    EXPECT_FALSE(r.ended);
    // After a failure the button is given a third caption, and the dialog stays open for another
    // attempt.
    EXPECT_EQ(okCaptions(r), (std::vector<std::string>{"OK", "Sending...", "Try again"}));
    EXPECT_EQ(r.texts.at(Body), c.said);
    EXPECT_EQ(r.texts.at(NewUser), c.thirdButton);
    EXPECT_EQ(browser.opened, c.page ? std::vector<std::string>{c.page} : std::vector<std::string>{});
    // Nothing was registered, so the score must still be on offer and the member name must not be
    // stored.
    EXPECT_EQ(bestOffered.Get(), 1200);
    EXPECT_EQ(gameScore.Get(), 1200);
    EXPECT_FALSE(settings.read(Settings::kLastLogin.name).has_value());
}

// Refused, silent and unresolved servers share one text, and so do an unaccepted report and an
// error page. Only the wrong password changes the third button, and only the missing library
// leaves the opening text and opens a page by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationFailures,
    ::testing::Values(
        FailureCase{"NotAMember", FakeHttpClient::ok("2"), "Not a member.", nullptr, "New User"},
        FailureCase{"WrongPassword", FakeHttpClient::ok("3"), "Wrong password.", nullptr, "Password page"},
        FailureCase{"Refused", {HttpError::CannotConnect, "refused", 0, {}}, "Cannot reach the server. Try again later.",
                    nullptr, "New User"},
        FailureCase{"Silent", {HttpError::Timeout, "timed out", 0, {}}, "Cannot reach the server. Try again later.",
                    nullptr, "New User"},
        FailureCase{"NoName", {HttpError::NameNotResolved, "no such host", 0, {}},
                    "Cannot reach the server. Try again later.", nullptr, "New User"},
        FailureCase{"ReportNotTaken", FakeHttpClient::ok("4"), "Not accepted. Try again later.", nullptr, "New User"},
        FailureCase{"ErrorPage", {0, {}, 500, ""}, "Not accepted. Try again later.", nullptr, "New User"},
        FailureCase{"NoLibrary", {}, "Enter your member name and password.", "http://www.test/dll/", "New User"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, TheThirdButtonOpensWhatItOffersAndANewTryPutsTheTextBack)
{
    // The first attempt meets a wrong password and the second an unknown member, so the third
    // button changes what it offers and then changes back between its two presses.
    http.replies = {FakeHttpClient::ok("3"), FakeHttpClient::ok("2")};
    auto script = login();
    script.push_back(F::press(NewUser));  // the password page, asked for
    script.push_back(F::press(Ok));       // not a member now: New User again
    script.push_back(F::press(NewUser));
    const auto& r = run(script);
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"http://www.test/getpass.asp?mail=ann@x.example",
                                                        "http://go.test/redirect.asp?gameid=28&button=new_user"}));
    std::vector<std::string> bodies;
    for (const auto& [id, text] : r.writes)
        if (id == Body) bodies.push_back(text);
    // The opening text is set once when the dialog opens and again as each attempt starts, which
    // clears the last failure from view. That gives it twice before "Wrong password." and once
    // more before "Not a member."
    EXPECT_EQ(bodies, (std::vector<std::string>{"Enter your member name and password.", "Enter your member name and password.",
                                                "Wrong password.", "Enter your member name and password.",
                                                "Not a member."}));
}

TEST_F(RegistrationTest, AServerThatCannotBeReachedIsToldBeforeTheMachineIsMeasured)
{
    // Answers the check that the server can be reached, which is made before the report is put
    // together. Its failure ends the attempt there.
    http.reachReplies = {HttpClient::Response{HttpError::CannotConnect, "refused", 0, {}}};
    const auto& r = run(login());
    EXPECT_TRUE(http.requests.empty()) << "nothing is posted to a server that refused the connection";
    EXPECT_EQ(system.reads, 0) << "the speed was measured first";
    // The failed check leaves its error in the record, and the dialog shows the same text as for a
    // report that could not be delivered.
    EXPECT_EQ(record.status, HttpError::CannotConnect);
    EXPECT_EQ(r.texts.at(Body), "Cannot reach the server. Try again later.");
}

TEST_F(RegistrationTest, VersionPageThenCloseWithoutOpeningTheNewMemberPage)
{
    // The 2 alone would keep the dialog open with "Not a member."; the 5 on the second line opens
    // the version page and closes it instead.
    http.replies = {FakeHttpClient::ok("2\r\n5\r\n")};
    const auto& r = run(login());
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"http://www.test/version.asp?gameid=5"}));
}

TEST_F(RegistrationTest, VersionPageWithRegistrationClosesOnce)
{
    // The lines may be parted by a bare newline as well as by CR LF. The score is registered and
    // the version page opens, while Cancel in the box keeps the member page away.
    http.replies = {FakeHttpClient::ok("0\n3")};
    dialogs.answers = {DialogId::Cancel};
    const auto& r = run(login());
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(browser.opened, std::vector<std::string>{"http://www.test/version.asp?gameid=3"});
    EXPECT_EQ(bestOffered.Get(), 0);
}

TEST_F(RegistrationTest, OkStillWorksAfterAFailedAttempt)
{
    http.replies = {HttpClient::Response{HttpError::Timeout, "timed out", 0, {}}, FakeHttpClient::ok("0")};
    auto script = login();
    // The second press sends the entry as it stands; a failed attempt does not empty the fields.
    script.push_back(F::press(Ok));
    const auto& r = run(script);
    EXPECT_TRUE(r.ended);
    // Counted by path, because the registration that follows also asks for a sign-in code and
    // would make the total three.
    EXPECT_EQ(reportsSent(), 2u);
    EXPECT_EQ(okCaptions(r), (std::vector<std::string>{"OK", "Sending...", "Try again", "Sending..."}));
    EXPECT_EQ(bestOffered.Get(), 0);
}

TEST_F(RegistrationTest, ServerErrorPageIsNotARegistration)
{
    // The body is empty, so the status must decide: nothing in an error page may pass for the
    // reply that registers a score.
    http.replies = {HttpClient::Response{0, {}, 500, ""}};
    const auto& r = run(login());
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(bestOffered.Get(), 1200);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RegistrationTest, ReopeningShowsTheEntryAndStartsFromOk)
{
    http.replies = {FakeHttpClient::ok("3")};
    run(login());
    // The new dialog takes name and password from the record the first one filled, but not its
    // state: the button says "OK" again, not "Try again".
    const auto& again = run({});
    EXPECT_EQ(again.texts.at(LoginName), "ann@x.example");
    EXPECT_EQ(again.texts.at(Password), "pw");
    EXPECT_EQ(again.focus, std::vector<int>{Ok});
    EXPECT_EQ(okCaptions(again), std::vector<std::string>{"OK"});
}

TEST_F(RegistrationTest, NewUserButtonOpensThePageAndCancelCloses)
{
    const auto& r = run({F::press(NewUser), F::press(Cancel)});
    EXPECT_EQ(browser.opened, std::vector<std::string>{"http://go.test/redirect.asp?gameid=28&button=new_user"});
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.result, 0);
    // Both steps were used, so the New User page left the dialog open and it was Cancel that
    // closed it.
    EXPECT_EQ(r.stepsUsed, 2);
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(RegistrationTest, CancelWhileTheReportIsOnItsWayEndsTheWaitAndDropsTheLateReply)
{
    // Holds the report's reply back until a finish step. This script has none, so the reply is
    // still outstanding when Cancel is pressed.
    dialogs.backgroundWaits = true;
    http.replies = {FakeHttpClient::ok("0\r\n2\r\n")};  // registered, and a newer version
    auto steps = login();
    steps.push_back(F::press(Cancel));
    const auto& r = run(steps);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.abandoned, 1);
    // The reply came after the dialog had gone: nothing acts on it.
    EXPECT_EQ(bestOffered.Get(), 1200) << "the score is still offered";
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_FALSE(settings.read("lastLogin"));
    // The report itself did go out; cancelling gives up the wait, not the request.
    EXPECT_EQ(http.requests.size(), 1u);
}

TEST_F(RegistrationTest, WhileTheReportIsOnItsWayEveryCommandButCancelIsIgnored)
{
    dialogs.backgroundWaits = true;
    http.replies = {FakeHttpClient::ok("0")};
    auto steps = login();
    // Four more Returns and New User while the report is under way.
    for (int id : {Ok, Ok, Ok, Ok, NewUser}) steps.push_back(F::press(id));
    // Lets the held reply in. The five presses before it fell while the report was under way and
    // must leave no trace, not even a press that is carried out later.
    steps.push_back(F::finish());
    const auto& r = run(steps);
    // The request for the sign-in code that follows a registration does not add to this count; it
    // stands for the report alone.
    EXPECT_EQ(r.backgroundStarted, 1);
    EXPECT_EQ(reportsSent(), 1u) << "a press made while sending sent another report";
    // The sending caption was set before the work began; the reply is handled as ever after it.
    EXPECT_EQ(okCaptions(r), (std::vector<std::string>{"OK", "Sending..."}));
    EXPECT_EQ(bestOffered.Get(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Registered");
    EXPECT_EQ(browser.opened.size(), 1u) << "only the member page the box's OK asked for";
    EXPECT_TRUE(r.ended);
}

TEST_F(RegistrationTest, AFailedAttemptLeavesOkWorkingOnceTheReplyIsIn)
{
    dialogs.backgroundWaits = true;
    // The first reply is not one that registers, so the dialog must take commands again once it is
    // in; the second reply registers.
    http.replies = {FakeHttpClient::ok("7"), FakeHttpClient::ok("0")};
    auto steps = login();
    // Without this step the next press of OK would be ignored, as the first report would still be
    // on its way.
    steps.push_back(F::finish());
    steps.push_back(F::press(Ok));
    steps.push_back(F::finish());
    const auto& r = run(steps);
    EXPECT_EQ(r.backgroundStarted, 2);
    EXPECT_EQ(reportsSent(), 2u);
    EXPECT_TRUE(r.ended);
}

TEST_F(RegistrationTest, WithTheOnlineFunctionsOffOkAndNewUserShowWhyAndSendNothing)
{
    // Uses the real loader with a malformed host, so the reason shown in the boxes is the one a
    // player would get. Every other variable is unset.
    online.config = loadConfig([](const char* name) -> const char* {
        return std::string(name) == "KRUGLAUF_SCORE_HOST" ? "scores.test:80:80" : nullptr;
    });
    // The loader replaced the whole configuration, so the fixture's key is put back.
    online.config.scrambleKey = kTestKey;
    const auto& r = run({F::type(LoginName, "ann@x.example"), F::type(Password, "pw"), F::press(Ok), F::press(NewUser)});
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(browser.attempts.empty());
    EXPECT_FALSE(r.ended);
    // The refusal comes before the sending state, so the caption stays as it was.
    EXPECT_EQ(okCaptions(r), std::vector<std::string>{"OK"});
    // One box for OK and one for New User, each naming the variable at fault.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    for (const auto& box : dialogs.boxes) {
        EXPECT_NE(box.text.find("KRUGLAUF_SCORE_HOST"), std::string::npos) << box.text;
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.buttons, DialogHost::Buttons::Ok);
    }
    EXPECT_EQ(bestOffered.Get(), 1200);
}

using namespace SendGameControl;

// Runs the send-the-game dialog in the same scripted way. It sends nothing itself: its result is
// an address opened in the browser, so the tests look at the browser's record and the boxes.
class SendGameTest : public NetFixture {
protected:
    const FakeDialogHost::Run& run(std::vector<FakeDialogHost::Step> script)
    {
        dialogs.script = std::move(script);
        // A new dialog for each call, so text typed in an earlier run is not carried over unless
        // the record holds it.
        SendGameDialog dialog(online, record);
        dialogs.runModal(sendGameDialogTemplate().value(), dialog);
        return dialogs.runs.back();
    }
    std::string urlFor(const std::string& from, const std::string& to)
    {
        // The addresses are put in unchanged, so a test must pass them already encoded, as the
        // last address in this file is.
        return "http://www.test/sendgamefromgame.asp?computerid=" + FormatComputerId(thisComputer) + "&gameid=28&from=" + from +
               "&to=" + to;
    }
};

TEST_F(SendGameTest, OpensWithTitleTextsAndTheKnownMemberName)
{
    record.loginName = "ann@x.example";
    const auto& r = run({});
    EXPECT_EQ(r.templateId, 380);
    EXPECT_EQ(r.title, "Send the game");
    EXPECT_EQ(r.texts.at(Send), "Send");
    // Cancel and Body exist in both control namespaces that are in use here, so they have to be
    // named in full.
    EXPECT_EQ(r.texts.at(SendGameControl::Cancel), "Cancel");
    EXPECT_EQ(r.texts.at(SenderGroup), "Your e-mail address");
    EXPECT_EQ(r.texts.at(RecipientGroup), "Your friend's e-mail address");
    EXPECT_EQ(r.texts.at(SendGameControl::Body), "Send the game to a friend.");
    EXPECT_EQ(r.texts.at(Sender), "ann@x.example");
    // The dialog asks for no particular focus when it opens, unlike the registration dialog.
    EXPECT_TRUE(r.focus.empty());
}

TEST_F(SendGameTest, YesKeepsTheSenderAndEmptiesTheFriendNoCloses)
{
    // The answers are used in order: Yes keeps the dialog open for another friend, No closes it.
    dialogs.answers = {DialogId::Yes, DialogId::No};
    const auto& r = run({F::type(Sender, "me@a.example"), F::type(Recipient, "one@b.example"), F::press(Send),
                         F::type(Recipient, "two@b.example"), F::press(Send)});
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.limits.at(Sender), 99);
    EXPECT_EQ(r.limits.at(Recipient), 99);
    // The sender was typed once and appears in both addresses.
    EXPECT_EQ(browser.opened, (std::vector<std::string>{urlFor("me@a.example", "one@b.example"),
                                                        urlFor("me@a.example", "two@b.example")}));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "The page will confirm. More friends?");
    EXPECT_EQ(dialogs.boxes[0].caption, "Page opened");
    EXPECT_EQ(dialogs.boxes[0].buttons, DialogHost::Buttons::YesNo);
    EXPECT_EQ(r.texts.at(Sender), "me@a.example");
    // Empty even though the last answer was No, so the field is cleared whichever answer is given.
    EXPECT_EQ(r.texts.at(Recipient), "");
}

TEST_F(SendGameTest, BrowserFailureStillAsksForMoreFriends)
{
    // Three failures, because the browser is tried three times before the dialog gives up and says
    // so.
    browser.answers = {false, false, false};
    // The first answer goes to the error box and the second to the question about more friends,
    // which is asked in spite of the failure.
    dialogs.answers = {DialogId::Ok, DialogId::No};
    const auto& r = run({F::type(Recipient, "x@y.example"), F::press(Send)});
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Unable to open web browser window");
    EXPECT_EQ(dialogs.boxes[1].caption, "Page opened");
    EXPECT_EQ(browser.attempts.size(), 3u);
}

TEST_F(SendGameTest, WithTheOnlineFunctionsOffSendShowsWhyAndOpensNothing)
{
    // Sets the reason directly instead of going through the loader. The host is emptied as well,
    // as the loader would do for a malformed one.
    online.config.offReason = "KRUGLAUF_WEB_HOST is not a host name[:port]: 'www test'";
    online.config.webHost.clear();
    dialogs.answers = {DialogId::Ok, DialogId::No};
    const auto& r = run({F::type(Recipient, "x@y.example"), F::press(Send)});
    EXPECT_TRUE(browser.attempts.empty());
    // The reason takes the place of the browser's error box, and the question about more friends
    // still follows.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_NE(dialogs.boxes[0].text.find("KRUGLAUF_WEB_HOST"), std::string::npos);
    EXPECT_EQ(dialogs.boxes[1].caption, "Page opened");
    EXPECT_TRUE(r.ended);
}

TEST_F(SendGameTest, AFriendsAddressThatIsNoneIsRefusedBeforeAnythingGoesOut)
{
    // Apart from the empty one and the one without an @, these have two @ signs, a space, a domain
    // without a dot, a leading dot and a trailing dot.
    const char* refused[] = {"", "not-an-address", "two@@b.example", "a b@c.example", "x@localhost", ".x@b.example",
                             "x@b.example."};
    for (const char* to : refused) {
        SCOPED_TRACE(to);
        const auto& r = run({F::type(Sender, "me@a.example"), F::type(Recipient, to), F::press(Send)});
        EXPECT_FALSE(r.ended);
        EXPECT_EQ(r.texts.at(SendGameControl::Body), "Not an address.");
        // Focus returns to the friend's address, the field that has to be changed.
        EXPECT_EQ(r.focus, std::vector<int>{Recipient});
        EXPECT_EQ(r.texts.at(Recipient), to) << "the address stays to be mended";
    }
    EXPECT_TRUE(browser.attempts.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    // Mended, it goes out and the dialog's own text comes back.
    dialogs.answers = {DialogId::No};
    // The "x" brings up the refusal first, so the text checked at the end must have been put back
    // by the second, valid address.
    const auto& r = run({F::type(Recipient, "x"), F::press(Send), F::type(Recipient, "x.y+z@b-c.example"), F::press(Send)});
    // The plus sign must be sent as %2B, since a bare one in a query is commonly read as a space.
    // The sender is empty here, and that does not stop the page from opening.
    EXPECT_EQ(browser.opened, std::vector<std::string>{urlFor("", "x.y%2Bz@b-c.example")});
    EXPECT_EQ(r.texts.at(SendGameControl::Body), "Send the game to a friend.");
    EXPECT_TRUE(r.ended);
}

TEST_F(SendGameTest, CancelClosesWithoutSending)
{
    // A friend's address has been entered, so it is Cancel and not an empty field that keeps the
    // page from opening.
    const auto& r = run({F::type(Recipient, "x@y.example"), F::press(SendGameControl::Cancel)});
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(browser.attempts.empty());
}
