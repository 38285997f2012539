// Mail through SMTP with libcurl, against a local sink (Debian's aiosmtpd writing a maildir):
// the message itself, the send-the-game mail end to end, and a relay that is down.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "FormPost.h"
#include "ServerFixture.h"

// Sends mail to a real SMTP process on loopback and reads back what arrived. The fixture starts
// that process on a free port and puts its address into the mail settings; the tests then send
// directly, through a running server's web form, or through a Mailer whose clock they move by
// hand. Delivery ends in another process, so results are polled for. If the process cannot start,
// the tests are skipped rather than failed.
extern char** environ;

namespace {
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // The port in `a` is still 0, so the kernel picks an unused one and getsockname reads it back.
    // Closing the socket gives the port up again: the number is free at that moment, not reserved.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// A bare TCP connect with no SMTP spoken, enough to tell that a listener is up.
bool canConnect(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// The sink: every message it accepts becomes a file in <dir>/new/.
class SmtpSink {
public:
    bool start(std::string& why)
    {
        const char* python = "/usr/bin/python3";
        if (access(python, X_OK) != 0) return why = "no /usr/bin/python3", false;
        dir = std::filesystem::temp_directory_path() / ("kr-mail-" + std::to_string(getpid()) + "-" +
                                                          std::to_string(std::random_device{}()));
        port = freePort();
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string maildir = (dir / "box").string();
        // With -n aiosmtpd keeps the current user instead of switching to "nobody", which needs
        // root.
        std::vector<std::string> args = {python, "-m", "aiosmtpd", "-n", "-l", listen, "-c",
                                         "aiosmtpd.handlers.Mailbox", maildir};
        // posix_spawn wants a null-terminated array of mutable pointers. They point into the
        // strings of `args`, so `args` must stay unchanged until the spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::filesystem::create_directories(dir);
        if (posix_spawn(&pid_, python, nullptr, nullptr, argv.data(), environ) != 0) return why = "cannot spawn", false;
        // Up to 200 tries 25 ms apart, about five seconds for Python to load and listen.
        for (int i = 0; i < 200; ++i) {
            if (canConnect(port)) return true;
            int status;
            // Notices a child that has already exited, as when the module is not installed,
            // without waiting out all the tries. It is reaped here, so pid_ goes back to 0 to keep
            // the destructor from signalling a process id that may belong to another process by
            // then.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return why = "the SMTP sink (python3-aiosmtpd) did not start", false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return why = "the SMTP sink did not open its port", false;
    }
    ~SmtpSink()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Waits for the exit so that nothing is still writing in the directory when it is
            // removed.
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    // The messages received so far, waiting up to a few seconds for at least `atLeast`.
    std::vector<std::string> messages(size_t atLeast)
    {
        std::vector<std::string> out;
        for (int i = 0; i < 200; ++i) {
            out.clear();
            std::error_code ec;
            // With the error code, a directory that does not exist yet reads as empty instead of
            // throwing. Files come in directory order, not in order of arrival.
            for (const auto& f : std::filesystem::directory_iterator(dir / "box" / "new", ec)) {
                std::ifstream in(f.path(), std::ios::binary);
                std::stringstream s;
                s << in.rdbuf();
                out.push_back(s.str());
            }
            if (out.size() >= atLeast) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // Also reached when the time runs out, possibly with fewer than `atLeast`, so callers
        // check the size.
        return out;
    }
    std::filesystem::path dir;
    int port = 0;

private:
    pid_t pid_ = 0;
};

class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // A skip in SetUp keeps the test body from running; the sink's destructor still cleans up.
        if (!sink.start(why)) GTEST_SKIP() << why;
        settings.smtpUrl = "smtp://127.0.0.1:" + std::to_string(sink.port);
        settings.from = "kruglauf@server.example";
    }
    SmtpSink sink;
    MailSettings settings;
};
}  // namespace

TEST_F(MailTest, AMessageArrivesWithItsHeadersAndBody)
{
    // The literal is split after \x9F because the "e" is a hex digit and would be read as part of
    // the escape.
    const std::string failure = sendSmtp(settings, "fritz@example.org", "Gr\xC3\xBC\xC3\x9F" "e from Kruglauf",
                                         "Line one\n.starts with a dot\nJ\xC3\xBCrgen\n", 1797606245);
    ASSERT_EQ(failure, "");
    const auto got = sink.messages(1);
    ASSERT_EQ(got.size(), 1u);
    const std::string& m = got[0];
    // The X- lines are added by the sink from the SMTP envelope, so these two check the envelope
    // and the next one the message's own header.
    EXPECT_NE(m.find("X-MailFrom: kruglauf@server.example"), std::string::npos) << m;
    EXPECT_NE(m.find("X-RcptTo: fritz@example.org"), std::string::npos) << m;
    EXPECT_NE(m.find("To: <fritz@example.org>"), std::string::npos) << m;
    EXPECT_NE(m.find("Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_from_Kruglauf?="), std::string::npos) << m;
    EXPECT_NE(m.find("Date: Fri, 18 Dec 2026 15:04:05 +0000"), std::string::npos) << m;
    EXPECT_NE(m.find("\n.starts with a dot"), std::string::npos) << m;  // the dot survives the transfer
    EXPECT_NE(m.find("J\xC3\xBCrgen"), std::string::npos) << m;
}

TEST_F(MailTest, TheSendTheGamePageMailsTheFriendThroughTheRelay)
{
    TestDatabase db;
    std::string why;
    ASSERT_TRUE(db.open(Backend::Sqlite, why));
    ServerOptions options = testOptions(db.target);
    options.mail = settings;
    RunningServer server(options);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    auto res = httplib::Client("127.0.0.1", server.port())
                   .Post("/sendgamefromgame.asp", formHeaders(),
                         formBody("computerid=X&gameid=28&from=anna%40example.org&to=fritz%40example.org"),
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto got = sink.messages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("X-RcptTo: fritz@example.org"), std::string::npos);
    EXPECT_NE(got[0].find("anna@example.org thinks you would enjoy Kruglauf"), std::string::npos);
    // The sink can hold the message before the server has marked it sent, so the store is polled
    // too.
    for (int i = 0; i < 200 && server.store().pendingMailCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(server.store().pendingMailCount(), 0);
    EXPECT_TRUE(server.store().outbox(10).at(0).sent);
}

TEST_F(MailTest, ARelayThatIsDownLeavesTheMailQueuedForLater)
{
    TestDatabase db;
    std::string why;
    ASSERT_TRUE(db.open(Backend::Sqlite, why));
    Store store(std::shared_ptr<Database>(openDatabase(db.target)), 2);
    store.migrate();
    store.queueMail("game", "fritz@example.org", "Subject", "Body", 1000);
    MailSettings down = settings;
    // Nothing listens on a port just given up, so the connection is refused at once.
    down.smtpUrl = "smtp://127.0.0.1:" + std::to_string(freePort());
    down.timeoutMs = 3000;
    std::vector<std::string> log;
    int64_t now = 1000;
    Mailer mailer(store, down, [&now] { return now; }, [&log](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(mailer.sendDue(), 0);
    EXPECT_EQ(store.pendingMailCount(), 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("not sent"), std::string::npos);
    EXPECT_EQ(mailer.sendDue(), 0);  // not due again yet
    // sendDue returns 0 for a failed attempt as well; the unchanged log is what shows that none
    // was made.
    EXPECT_EQ(log.size(), 1u);
    // A minute later, with the relay back, it goes out.
    now += 60;
    // A second Mailer finds the mail because the queue is in the store, not in the Mailer that
    // failed.
    Mailer working(store, settings, [&now] { return now; }, [&log](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(working.sendDue(), 1);
    EXPECT_EQ(store.pendingMailCount(), 0);
    EXPECT_EQ(sink.messages(1).size(), 1u);
}
