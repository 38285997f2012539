// The score protocol end to end: the program's own registration dialog, report and HTTP backend
// against the real server, on SQLite and on PostgreSQL.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "FormPost.h"
#include "ServerFixture.h"
#include "server/Boards.h"
#include "server/Text.h"
#include "engine/CounterWords.h"
#include "net/Dialogs.h"
#include "net/NetFixture.h"
#include "platform/curl/CurlHttpClient.h"

using F = FakeDialogHost;
using namespace RegistrationControl;

namespace {
// Drives the program's registration dialog with scripted input, lets it send its report through
// the curl client to a running server, and then checks both ends: the status the program recorded,
// and the members, scores and pages the server holds. Most tests sign a member up over the web
// first and register a score afterwards, while a few post raw bodies or use a bare socket to send
// what the dialog never would. The server can be restarted with other settings within a test, and
// the database carries members and scores across.
class ProtocolTest : public NetFixture, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        // The base comes first, because startServer() fills in the `online` settings that the
        // dialog uses.
        NetFixture::SetUp();
        std::string why;
        if (!db_.open(GetParam(), why)) GTEST_SKIP() << why;
        startServer(testOptions(db_.target));
    }

    void startServer(ServerOptions options)
    {
        // The old server is gone before the new one is built; a plain assignment would construct
        // the second while the first still ran on the same database.
        server_.reset();
        server_ = std::make_unique<RunningServer>(std::move(options));
        std::string error;
        // On failure this leaves only startServer(); the calling test runs on.
        ASSERT_TRUE(server_->start(error)) << error;
        online.http = &curl_;
        // All three hosts lead to the one test server. They are set on each start, as the new
        // server may listen on another port.
        online.config.scoreHost = online.config.webHost = online.config.redirectHost = server_->hostPort();
        // The key comes from the default test options, not from `options`, so a test that changed
        // the server's key would have to change it here too.
        online.config.scrambleKey = testOptions("").settings.scrambleKey;
    }

    // A game offered `score`; the player types name and password and presses OK.
    // `askForThePage`: the player then takes up the page the dialog offers on its third button.
    const FakeDialogHost::Run& registerScore(int32_t score, const std::string& name, const std::string& password,
                                             bool askForThePage = false)
    {
        // The offered record and the live counter get the same score, since the dialog compares
        // them. The script has to be in place before runModal(), which plays it through. The
        // result refers to an entry of dialogs.runs, so read it before registering again.
        offer(score);
        gameScore.Set(score);
        dialogs.script = {F::type(LoginName, name), F::type(Password, password), F::press(Ok)};
        if (askForThePage) dialogs.script.push_back(F::press(RegistrationControl::NewUser));
        RegistrationDialog dialog(online, record, facts(&gameScore));
        dialogs.runModal(registrationDialogTemplate().value(), dialog);
        return dialogs.runs.back();
    }

    // A new client for each call carries no cookies over, so a test has to pass a session on
    // explicitly.
    httplib::Client web() { return httplib::Client("127.0.0.1", server_->port()); }

    // Leaves the address unconfirmed: scores are stored for such a member but don't rank.
    void signUp(const std::string& email, const std::string& nickname, const std::string& password)
    {
        auto res = web().Post("/signup", formHeaders(), formFields({{"email", email}, {"nickname", nickname}, {"password", password},
                                                                       {"password2", password}}));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }

    int64_t scoresOf(const std::string& email)
    {
        const auto m = server_->store().memberByEmail(email);
        // -1 means no such member, which keeps a failed sign-up apart from a member with 0 scores.
        return m ? server_->store().scoreCount(m->id) : -1;
    }

    // The path and query of a URL the program opened in the browser.
    std::string pathOf(const std::string& url)
    {
        const std::string prefix = "http://" + server_->hostPort();
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
        return url.substr(prefix.size());
    }

    // Sends a body as it is, past the dialog and its checks, but through the same HTTP client as
    // the program.
    HttpClient::Response post(const std::string& body)
    {
        HttpClient::Request r;
        r.method = "POST";
        r.host = server_->hostPort();
        r.path = "/r0005.asp";
        r.headers = {"Content-Type: application/x-www-form-urlencoded"};
        r.body = body;
        return curl_.send(r);
    }

    // Declared before the server, so it is destroyed after it and the database outlives its user.
    TestDatabase db_;
    std::unique_ptr<RunningServer> server_;
    CurlHttpClient curl_;
    CheckedCounter gameScore;
};
}  // namespace

TEST_P(ProtocolTest, NewMemberSignsUpRegistersAndSeesTheScoreOnTheMemberPage)
{
    // Not a member yet: status 2, and the program offers the new-member page.
    registerScore(1200, "ann@x.example", "geheim12", true);
    EXPECT_EQ(record.status, 2);
    ASSERT_EQ(browser.opened.size(), 1u);
    // The test plays the browser: it fetches the address the program opened and follows the
    // redirect by hand to see each step.
    auto newMember = web().Get(pathOf(browser.opened[0]));
    ASSERT_TRUE(newMember);
    EXPECT_EQ(newMember->status, 303);
    EXPECT_EQ(newMember->get_header_value("Location"), "/signup");
    auto form = web().Get("/signup");
    ASSERT_TRUE(form);
    EXPECT_NE(form->body.find("action=\"/signup\""), std::string::npos);

    // Signs up with a capital X while the game sends a small one; the registration below succeeds
    // only if case doesn't matter.
    signUp("Ann@X.example", "Ann", "geheim12");

    // Registered: status 0, the score is stored, and the program offers the member page.
    browser.opened.clear();
    const auto& run = registerScore(1200, "ann@x.example", "geheim12");
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(record.versionCode, 1);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(scoresOf("ann@x.example"), 1);
    const auto stored = server_->store().scoresOf(server_->store().memberByEmail("ann@x.example")->id, 5);
    EXPECT_EQ(stored.at(0).score, 1200);

    // The member page's address carries a one-time code the program asked for, no password.
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].find("geheim12"), std::string::npos) << browser.opened[0];
    EXPECT_NE(browser.opened[0].find("&code="), std::string::npos) << browser.opened[0];
    auto login = web().Get(pathOf(browser.opened[0]));
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 303);
    EXPECT_EQ(login->get_header_value("Location"), "/user/default.asp");
    // The same address a second time: the first visit has used the code up.
    auto again = web().Get(pathOf(browser.opened[0]));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403) << "a sign-in code signed in twice";
    const std::string setCookie = login->get_header_value("Set-Cookie");
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos);
    // Only the part before the first semicolon is the cookie itself; the rest are attributes that
    // a browser doesn't send back.
    const httplib::Headers cookie{{"Cookie", setCookie.substr(0, setCookie.find(';'))}};
    // Stored but not ranked until the address is confirmed; then ranked with that score.
    auto waiting = web().Get("/user/default.asp", cookie);
    ASSERT_TRUE(waiting);
    EXPECT_NE(waiting->body.find("1200"), std::string::npos);
    EXPECT_NE(waiting->body.find("not confirmed yet"), std::string::npos);
    EXPECT_EQ(waiting->body.find("Place 1 of all time"), std::string::npos);
    ASSERT_TRUE(confirmAddress(server_->store(), "ann@x.example", unixNow()));
    // The cookie from before the confirmation is used again, so the change shows without a new
    // login.
    auto page = web().Get("/user/default.asp", cookie);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("not confirmed yet"), std::string::npos);
    EXPECT_NE(page->body.find("1200"), std::string::npos);
    EXPECT_NE(page->body.find("Place 1 of all time"), std::string::npos);
    EXPECT_EQ(page->body.find("ann@x.example"), std::string::npos);
    EXPECT_EQ(page->body.find("geheim12"), std::string::npos);
}

TEST_P(ProtocolTest, WrongPasswordGetsThreeAndThePasswordPage)
{
    signUp("ann@x.example", "Ann", "geheim12");
    registerScore(1200, "ann@x.example", "falsch99", true);
    EXPECT_EQ(record.status, 3);
    // 0 rather than -1: the member exists, and only the score is missing.
    EXPECT_EQ(scoresOf("ann@x.example"), 0);
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(pathOf(browser.opened[0]), "/getpass.asp?mail=ann@x.example");
    auto page = web().Get(pathOf(browser.opened[0]));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("value=\"ann@x.example\""), std::string::npos);
}

TEST_P(ProtocolTest, LatinOnePasswordTypedInTheGameMatchesTheOneChosenOnTheWeb)
{
    // The same letter is two bytes in UTF-8 and one in Latin-1, so the server has to bring both to
    // one form before comparing passwords. In both literals the hex escape ends before the "r",
    // which is no hex digit.
    signUp("ann@x.example", "Ann", "b\xC3\xA4renstark");  // "bärenstark" as a browser sends it
    registerScore(700, "ann@x.example", "b\xE4renstark");   // and as the game does
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(scoresOf("ann@x.example"), 1);
}

TEST_P(ProtocolTest, TamperedCountersRegisterNothing)
{
    signUp("ann@x.example", "Ann", "geheim12");
    // The counter's stored word changed behind its back: the program notices and negates.
    offer(1200);
    // Flips one bit between the offer and the dialog. registerScore() can't be used here, because
    // it would offer the score anew and leave no room for the change.
    record.counterWord ^= 0x10;
    gameScore.Set(1200);
    dialogs.script = {F::type(LoginName, "ann@x.example"), F::type(Password, "geheim12"), F::press(Ok)};
    RegistrationDialog dialog(online, record, facts(&gameScore));
    dialogs.runModal(registrationDialogTemplate().value(), dialog);
    EXPECT_EQ(record.status, 4);
    EXPECT_FALSE(dialogs.runs.back().ended);  // the player may try again
    EXPECT_EQ(scoresOf("ann@x.example"), 0);

    // A report forged past the program: a higher score with the old counter words.
    ScoreReport forged;
    forged.loginName = "ann@x.example";
    forged.password = "geheim12";
    forged.gameId = 28;
    forged.score = 99999;
    // The word and its check fit each other but stand for 1200, not 99999. The form is scrambled
    // with the right key as well, so only comparing the score with the word reveals the forgery.
    forged.counterWord = counter_words::Encode(1200);
    forged.counterCheck = counter_words::CheckOf(forged.counterWord);
    MachineFacts m;
    const auto reply = post(BuildReportForm(forged, m, FormatComputerId(thisComputer), online.config.scrambleKey));
    EXPECT_EQ(reply.httpStatus, 200);
    // First the status, then the version code, each on a line of its own.
    EXPECT_EQ(reply.body, "4\r\n1\r\n");
    EXPECT_EQ(scoresOf("ann@x.example"), 0);
}

TEST_P(ProtocolTest, MalformedAndOversizedBodiesRegisterNothing)
{
    signUp("ann@x.example", "Ann", "geheim12");
    for (const std::string& body : {std::string(), std::string("hello"), std::string("f1=zz&f2=28"),
                                   std::string(8000, 'A')}) {
        const auto reply = post(body);
        // Even an unreadable report gets HTTP 200, with the refusal as status 4 in the body where
        // the program looks for it.
        EXPECT_EQ(reply.httpStatus, 200);
        EXPECT_EQ(reply.body, "4\r\n1\r\n") << body.substr(0, 20);
    }
    // 20483 bytes go over the size limit, while the 8000 above stay under it and are answered as a
    // report. The client must still receive the 413 instead of a connection error.
    const auto big = post("f1=" + std::string(20 * 1024, 'A'));
    EXPECT_EQ(big.error, HttpError::None);
    EXPECT_EQ(big.httpStatus, 413);
    EXPECT_EQ(scoresOf("ann@x.example"), 0);
    // The server is still there and still registers.
    registerScore(300, "ann@x.example", "geheim12");
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(scoresOf("ann@x.example"), 1);
}

TEST_P(ProtocolTest, ANewerVersionIsAnnouncedToTheProgram)
{
    ServerOptions options = testOptions(db_.target);
    options.settings.newestVersion = 3;
    // Replaces the server that SetUp started, before anyone signs up.
    startServer(options);
    signUp("ann@x.example", "Ann", "geheim12");
    const auto& run = registerScore(1500, "ann@x.example", "geheim12");
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(record.versionCode, 3);
    EXPECT_TRUE(run.ended);
    ASSERT_FALSE(browser.opened.empty());
    auto page = web().Get(pathOf(browser.opened[0]));
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Version 3"), std::string::npos);
}

TEST_P(ProtocolTest, AfterTheClosingDateTheScoreIsKeptUnrankedAndTheProgramSaysSo)
{
    signUp("ann@x.example", "Ann", "geheim12");
    registerScore(700, "ann@x.example", "geheim12");
    ASSERT_EQ(record.status, 0);
    ServerOptions options = testOptions(db_.target);
    // The date is long past, so the restarted server counts as closed at once. The score of 700
    // was taken while registration was still open.
    options.settings.closingAt = endOfDay("2020-01-01");
    startServer(options);
    // Drops what the first registration left behind, so that the checks below see only the second.
    dialogs.boxes.clear();
    browser.opened.clear();
    const auto& run = registerScore(1500, "ann@x.example", "geheim12");
    EXPECT_EQ(record.status, 5);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(bestOffered.Get(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "The competition has closed");
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(scoresOf("ann@x.example"), 2);  // kept
    EXPECT_TRUE(server_->store().boardPage(Board{}, false, 0, 10).empty());  // neither counts before 2020
}

TEST_P(ProtocolTest, TooManyRequestsFromOneAddressAreRefused)
{
    ServerOptions options = testOptions(db_.target);
    options.settings.ratePerMinute = 5;
    startServer(options);
    int refused = 0;
    for (int i = 0; i < 8; ++i)
        if (post("x").httpStatus == 429) ++refused;
    // Of 8 requests the first 5 are let through and the other 3 get 429. The malformed body
    // doesn't matter, as such requests count too.
    EXPECT_EQ(refused, 3);
}

TEST_P(ProtocolTest, ASlowSenderIsCutOffWhileOthersAreServed)
{
    ServerOptions options = testOptions(db_.target);
    options.settings.requestSeconds = 1;
    startServer(options);
    signUp("ann@x.example", "Ann", "geheim12");
    // Headers, then a body that never comes.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(server_->port()));
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string head = "POST /r0005.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\nf1=";
    ASSERT_EQ(send(s, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    const auto started = std::chrono::steady_clock::now();
    registerScore(500, "ann@x.example", "geheim12");  // served meanwhile
    EXPECT_EQ(record.status, 0);
    // Bounds the test itself: should the server never answer, recv() gives up after 10 s and the
    // check on `n` fails.
    timeval wait{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[512];
    const ssize_t n = recv(s, buffer, sizeof buffer, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    close(s);
    // Catches an error or a closed connection, where `n` is -1 or 0, before the first 10 bytes of
    // the buffer are read.
    ASSERT_GT(n, 12);
    EXPECT_EQ(std::string(buffer, 10), "HTTP/1.1 4");  // refused, not answered as a report
    // The server's limit is 1 s here; 4 s leaves room for a slow machine and stays well below the
    // 10 s of our own wait.
    EXPECT_LT(seconds, 4.0);  // by the server's read timeout, not by our 10 s wait
    EXPECT_EQ(scoresOf("ann@x.example"), 1);
}

TEST_P(ProtocolTest, TheLogHasALinePerRequestAndNoSecrets)
{
    signUp("ann@x.example", "Ann", "geheim12");
    registerScore(1200, "ann@x.example", "falsch99");
    registerScore(1200, "ann@x.example", "geheim12");
    // Puts the password into the address on purpose, since a log that copied the query would
    // reveal it.
    web().Get("/user/default.asp?loginname=ann@x.example&loginpassword=geheim12");
    server_->stop();  // every logger call has returned
    const auto log = server_->log();
    int scoreLines = 0;
    for (const auto& line : log) {
        EXPECT_EQ(line.find("geheim12"), std::string::npos) << line;
        EXPECT_EQ(line.find("falsch99"), std::string::npos) << line;
        EXPECT_EQ(line.find("loginpassword"), std::string::npos) << line;
        if (line.find("POST /r0005.asp 200") != std::string::npos) ++scoreLines;
    }
    // The report with the wrong password counts too, as it is also answered with HTTP 200.
    EXPECT_EQ(scoreLines, 2);
    // The path is followed directly by the status, so the query was left out. Without a cookie the
    // page redirects, hence 303.
    EXPECT_NE(std::string(log.back()).find("GET /user/default.asp 303"), std::string::npos) << log.back();
}

INSTANTIATE_TEST_SUITE_P(Backends, ProtocolTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);
