// The curl client and the score submission against a real HTTP server on the loopback interface.
#include <chrono>
#include <cstdlib>

#include "LoopbackServer.h"
#include "net/NetFixture.h"
#include "platform/curl/CurlHttpClient.h"

namespace {
using Wall = std::chrono::steady_clock;

double secondsSince(Wall::time_point start)
{
    return std::chrono::duration<double>(Wall::now() - start).count();
}

class Loopback : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        // The exchanges must reach the local server, not a proxy of the machine running the tests.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
        online.http = &curl;
        system.exePath = "/proc/self/exe";
        ScoreReport& r = record;
        r.loginName = "ann@x.example";
        r.password = "s3cret pw";
        offer(4711);
        r.score = 4711;
        r.bestGamePlayTime = 61000;
        r.totalPlayTime = 99000;
    }
    // Short timeouts, so that the silent server is given up on in about two seconds.
    CurlHttpClient curl{CurlHttpClient::Timeouts{1000, 2000}};
};
}  // namespace

TEST(CurlHttpClient, DefaultTimeoutsAreTenAndThirtySeconds)
{
    CurlHttpClient client;
    EXPECT_TRUE(client.usable());
    EXPECT_EQ(client.timeouts().connectMs, 10000);
    EXPECT_EQ(client.timeouts().totalMs, 30000);
}

TEST_F(Loopback, FullSubmissionDecodesBackToTheReport)
{
    LoopbackServer server("200 OK", "0\r\n1\r\n");
    online.config.scoreHost = server.host();
    ASSERT_EQ(SubmitScore(record, online), 0);
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(record.versionCode, 1);
    EXPECT_EQ(record.message, "0\r\n1");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0].head;
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /r0005.asp HTTP/1.1");
    EXPECT_NE(head.find("\r\nHost: " + server.host() + "\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nUser-Agent: VaveDava\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_EQ(head.find("Expect:"), std::string::npos);
    EXPECT_EQ(head.find("Accept:"), std::string::npos);

    auto form = decodeForm(requests[0].body, kTestKey);
    const ScoreReport& r = record;
    EXPECT_EQ(form["f1"], "ann@x.example");
    EXPECT_EQ(form["f2"], "28");
    EXPECT_EQ(form["f3"], "s3cret pw");
    EXPECT_EQ(form["f4"], "4711");
    EXPECT_EQ(form["f5"], "61000");
    EXPECT_EQ(form["f5b"], "99000");
    EXPECT_EQ(form["f7"], "CPU INTEL PENTIUM Ver 6.1 Build 0");
    uint32_t size = 0;
    const uint32_t crc = ChecksumFile("/proc/self/exe", size);
    EXPECT_EQ(form["f8"], std::to_string(crc));
    EXPECT_EQ(form["f9"], std::to_string(size));
    EXPECT_EQ(form["fa"], "4711ann@x.example");
    EXPECT_EQ(form["fb"], std::to_string(static_cast<int32_t>(size + 4711u)));
    EXPECT_EQ(form["fc"], FormatComputerId(thisComputer));
    EXPECT_EQ(form["fd"], "0");
    EXPECT_EQ(CheckedCounter::Decode(static_cast<uint32_t>(std::stol(form["fe"]))), 4711);
    EXPECT_EQ(form["ff"], std::to_string(static_cast<int32_t>(r.counterCheck)));
    EXPECT_EQ(form["fg"] + form["fh"] + form["fi"], "");
    EXPECT_EQ(form.size(), 19u);  // no key more, none missing
}

TEST_F(Loopback, ErrorPageGivesItsHttpStatus)
{
    LoopbackServer server("500 Internal Server Error", "");
    online.config.scoreHost = server.host();
    EXPECT_EQ(SubmitScore(record, online), -2);
    EXPECT_EQ(record.status, 500);
}

TEST_F(Loopback, LongReplyIsCutAtTheReadLimit)
{
    LoopbackServer server("200 OK", "3\n" + std::string(40000, 'x'));
    HttpClient::Request request;
    request.host = server.host();
    request.path = "/r0005.asp";
    request.maxReplyBytes = 16383;
    const HttpClient::Response response = curl.send(request);
    EXPECT_EQ(response.error, HttpError::None);
    EXPECT_EQ(response.httpStatus, 200);
    EXPECT_EQ(response.body.size(), 16383u);
    EXPECT_EQ(response.body.substr(0, 3), "3\nx");
}

// Failures on the way: each ends within its timeout with a failure number, never 0 or 1. A host
// that takes no connection is known before the machine is measured (-1: no connection made).
TEST_F(Loopback, RefusedConnection)
{
    online.config.scoreHost = "127.0.0.1:" + std::to_string(LoopbackServer::closedPort());
    const auto start = Wall::now();
    EXPECT_EQ(SubmitScore(record, online), -1);
    EXPECT_LT(secondsSince(start), 0.5);
    EXPECT_EQ(record.status, HttpError::CannotConnect);
    EXPECT_FALSE(record.message.empty());
}

TEST_F(Loopback, UnresolvableHost)
{
    online.config.scoreHost = "nonexistent.invalid";
    const auto start = Wall::now();
    EXPECT_EQ(SubmitScore(record, online), -1);
    EXPECT_LT(secondsSince(start), 2.5);
    // Without a resolver answering in time this is a timeout; either way a failure number.
    EXPECT_TRUE(record.status == HttpError::NameNotResolved || record.status == HttpError::Timeout)
        << record.status << " " << record.message;
}

TEST_F(Loopback, ServerThatNeverAnswers)
{
    LoopbackServer server("200 OK", "0", /*silent=*/true);
    online.config.scoreHost = server.host();
    const auto start = Wall::now();
    EXPECT_EQ(SubmitScore(record, online), -2);
    const double took = secondsSince(start);
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 4.0);
    EXPECT_EQ(record.status, HttpError::Timeout);
    EXPECT_EQ(server.requests().size(), 1u);  // the request did arrive
}
