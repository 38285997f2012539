// The score submission and the registration dialog, with the real curl client, against score
// servers that misbehave: huge, endless, trickling, cut-off and garbage replies. Each exchange
// must end within the request's timeout as a non-registration, and the next one must work.
#include <chrono>
#include <cstdlib>
#include <random>

#include "HostileServer.h"
#include "net/Dialogs.h"
#include "net/NetFixture.h"
#include "net/loopback/LoopbackServer.h"
#include "platform/curl/CurlHttpClient.h"

namespace {
using Wall = std::chrono::steady_clock;
using F = FakeDialogHost;
namespace Reg = RegistrationControl;

constexpr long kConnectMs = 1000, kTotalMs = 3000;

std::string garbage(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string head(const std::string& extra) { return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + extra + "\r\n"; }

struct PeerCase {
    const char* name;
    HostileServer::Behaviour behaviour;
    int status;            // expected status; kAnyFailure: any failure number
    int versionCode;       // expected version code, or kUnchanged, or kAnyVersion
    bool waitsForTimeout;  // the exchange can only end at the total timeout
};
constexpr int kAnyFailure = -12000;
constexpr int kUnchanged = -1;   // no reply was read: the version code stays as it was (1)
constexpr int kAnyVersion = -2;  // whatever the garbage's second line says

const PeerCase kCases[] = {
    {"OneMegabyteReply",
     [](HostileServer&, int fd) {
         const std::string body = "2\r\n7\r\n" + std::string(1 << 20, 'x');
         HostileServer::sendAll(fd, head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
     },
     2, 7, false},
    {"EndlessReply",
     [](HostileServer& s, int fd) {
         if (!HostileServer::sendAll(fd, head("Connection: close\r\n") + "3\r\n")) return;
         const std::string chunk(65536, 'y');
         while (!s.stopping() && HostileServer::sendAll(fd, chunk)) {
         }
     },
     3, 0, false},
    {"OneBytePerSecondBody",
     [](HostileServer& s, int fd) {
         const std::string body = "0\r\n1\r\nregistered";
         if (!HostileServer::sendAll(fd, head("Content-Length: " + std::to_string(body.size()) + "\r\n"))) return;
         for (char c : body)
             if (!HostileServer::sendAll(fd, std::string(1, c)) || !s.pause(1000)) return;
     },
     HttpError::Timeout, kUnchanged, true},
    {"OneBytePerSecondHead",
     [](HostileServer& s, int fd) {
         for (char c : head("Content-Length: 1\r\n") + "0")
             if (!HostileServer::sendAll(fd, std::string(1, c)) || !s.pause(1000)) return;
     },
     HttpError::Timeout, kUnchanged, true},
    // A reply cut short must not count, even when the part that came reads as status 0.
    {"ClosesMidBody", [](HostileServer&, int fd) { HostileServer::sendAll(fd, head("Content-Length: 100\r\n") + "0\r\n1\r\nab"); },
     HttpError::OtherBase + 18, kUnchanged, false},
    {"ClosesMidHead", [](HostileServer&, int fd) { HostileServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Le"); }, kAnyFailure,
     kUnchanged, false},
    {"GarbageInsteadOfHttp", [](HostileServer&, int fd) { HostileServer::sendAll(fd, garbage(4096, 1)); }, kAnyFailure, kUnchanged,
     false},
    // A 200 reply whose body is binary: read like any reply, NUL and high bytes included.
    {"GarbageBody",
     [](HostileServer&, int fd) {
         const std::string body = "7" + std::string(1, '\0') + garbage(3000, 2) + "\n9";
         HostileServer::sendAll(fd, head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
     },
     7, kAnyVersion, false},
};

class HostilePeer : public NetFixture, public ::testing::WithParamInterface<PeerCase> {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        // The exchanges must reach the local server, not a proxy of the machine running the tests.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
        online.http = &curl;
        ScoreReport& r = record;
        r.loginName = "ann@x.example";
        r.password = "pw";
        offer(1200);
    }
    static double secondsSince(Wall::time_point start) { return std::chrono::duration<double>(Wall::now() - start).count(); }

    CurlHttpClient curl{CurlHttpClient::Timeouts{kConnectMs, kTotalMs}};
};

TEST_P(HostilePeer, SubmissionEndsInTimeAsNoRegistration)
{
    const PeerCase& c = GetParam();
    HostileServer server(c.behaviour);
    online.config.scoreHost = server.host();
    record.score = 1200;
    record.versionCode = 1;

    const auto start = Wall::now();
    EXPECT_EQ(SubmitScore(record, online), -2);
    const double took = secondsSince(start);
    EXPECT_LT(took, kTotalMs / 1000.0 + 1.0);
    if (c.waitsForTimeout) {
        EXPECT_GE(took, kTotalMs / 1000.0 - 0.2);
    } else {
        EXPECT_LT(took, kTotalMs / 1000.0 - 0.5) << "a reply that can be judged early must not wait for the timeout";
    }

    const ScoreReport& r = record;
    if (c.status == kAnyFailure) {
        EXPECT_GT(r.status, HttpError::OtherBase) << r.message;
    } else {
        EXPECT_EQ(r.status, c.status) << r.message;
    }
    if (c.versionCode == kUnchanged) {
        EXPECT_EQ(r.versionCode, 1);
    } else if (c.versionCode != kAnyVersion) {
        EXPECT_EQ(r.versionCode, c.versionCode);
    }
    EXPECT_LE(r.message.size(), ScoreReport::kMaxMessage);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(server.requests(), 1) << "a failed exchange is not retried behind the user's back";
}

// The dialog gives up on the peer, stays usable (Cancel closes it), and the next registration on the
// same client reaches a well-behaved server.
TEST_P(HostilePeer, DialogStaysUsableAndTheNextRegistrationWorks)
{
    const PeerCase& c = GetParam();
    CheckedCounter gameScore;
    gameScore.Set(1200);
    {
        HostileServer server(c.behaviour);
        online.config.scoreHost = server.host();
        dialogs.script = {F::type(Reg::LoginName, "ann@x.example"), F::type(Reg::Password, "pw"), F::press(Reg::Ok),
                          F::press(Reg::Cancel)};
        RegistrationDialog dialog(online, record, facts(&gameScore));
        const auto start = Wall::now();
        dialogs.runModal(registrationDialogTemplate().value(), dialog);
        EXPECT_LT(secondsSince(start), kTotalMs / 1000.0 + 1.0);
        EXPECT_TRUE(dialogs.runs.back().ended);
        EXPECT_EQ(bestOffered.Get(), 1200) << "a misbehaving peer registered the score";
        EXPECT_EQ(gameScore.Get(), 1200);
        EXPECT_TRUE(dialogs.boxes.empty()) << "no confirmation for an exchange that failed";
    }

    LoopbackServer good("200 OK", "0\r\n1\r\n");
    online.config.scoreHost = good.host();
    dialogs.script = {F::press(Reg::Ok)};
    RegistrationDialog again(online, record, facts(&gameScore));
    const auto start = Wall::now();
    dialogs.runModal(registrationDialogTemplate().value(), again);
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_TRUE(dialogs.runs.back().ended);
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(bestOffered.Get(), 0);
    // The report, then the member page's sign-in code (which this peer does not give).
    const auto requests = good.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head.rfind("POST /r0005.asp ", 0), 0u);
    EXPECT_EQ(requests[1].head.rfind("POST /user/signin-code ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Peers, HostilePeer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

}  // namespace
