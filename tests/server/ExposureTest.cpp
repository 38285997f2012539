// The server facing strangers: address ranges and the client behind trusted proxies; a request
// head sent one byte at a time cut off at the deadline while others are served; the cap on
// connections from one address; proxies exempt from it, their forwarded client limited instead;
// growing pauses for wrong passwords per account and client, the score form's counted too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "FormPost.h"
#include "PostedReport.h"
#include "ServerFixture.h"
#include "server/Network.h"
#include "server/PasswordThrottle.h"

TEST(ServerNetwork, AddressRangesParseAndMatch)
{
    const struct {
        const char* ranges;
        bool valid;
        std::vector<std::pair<const char*, bool>> members;
    } cases[] = {
        {"10.0.0.0/8", true, {{"10.1.2.3", true}, {"11.0.0.1", false}, {"::ffff:10.9.9.9", true}}},
        {"192.168.1.5", true, {{"192.168.1.5", true}, {"192.168.1.6", false}}},
        {"172.16.0.0/12, ::1", true, {{"172.31.255.255", true}, {"172.32.0.0", false}, {"::1", true}, {"::2", false}}},
        {"2001:db8::/33", true, {{"2001:db8:7fff::1", true}, {"2001:db8:8000::1", false}, {"10.0.0.1", false}}},
        {"0.0.0.0/0", true, {{"203.0.113.1", true}, {"2001:db8::1", false}}},
        {"127.0.0.1/31", true, {{"127.0.0.0", true}, {"127.0.0.1", true}, {"127.0.0.2", false}}},
        {"not-an-address", false, {}},
        {"10.0.0.0/33", false, {}},
        {"10.0.0.0/", false, {}},
        {"10.0.0.0/8x", false, {}},
        {"10.0.0.0/8,,", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        AddressRanges ranges;
        std::string error;
        EXPECT_EQ(AddressRanges::parse(c.ranges, ranges, error), c.valid) << c.ranges;
        EXPECT_EQ(error.empty(), c.valid) << c.ranges;
        for (const auto& [address, inside] : c.members) EXPECT_EQ(ranges.contains(address), inside) << c.ranges << " " << address;
    }
}

TEST(ServerNetwork, TheClientIsTheLastAddressNoTrustedProxyAdded)
{
    AddressRanges trusted;
    std::string error;
    ASSERT_TRUE(AddressRanges::parse("10.0.0.0/8,::1", trusted, error));
    const struct {
        const char* what;
        std::string peer;
        std::vector<std::string> forwarded;
        std::string client;
    } cases[] = {
        {"a stranger's header counts for nothing", "203.0.113.7", {"198.51.100.1"}, "203.0.113.7"},
        {"one proxy", "10.0.0.2", {"198.51.100.1"}, "198.51.100.1"},
        {"a forged start before the real client", "10.0.0.2", {"1.2.3.4, 198.51.100.1"}, "198.51.100.1"},
        {"two proxies of ours", "10.0.0.2", {"198.51.100.1, 10.0.0.3"}, "198.51.100.1"},
        {"headers in several lines", "::1", {"1.2.3.4", "198.51.100.1,10.9.9.9"}, "198.51.100.1"},
        {"no header: the proxy itself", "10.0.0.2", {}, "10.0.0.2"},
        {"garbage ends the walk at the last proxy", "10.0.0.2", {"198.51.100.1, <script>, 10.0.0.3"}, "10.0.0.3"},
        {"only proxies: the first of them", "10.0.0.2", {"10.0.0.5, 10.0.0.3"}, "10.0.0.5"},
        {"IPv6 client, written canonically", "::1", {"2001:DB8:0:0::1"}, "2001:db8::1"},
    };
    for (const auto& c : cases) EXPECT_EQ(clientAddress(c.peer, c.forwarded, trusted), c.client) << c.what;
}

namespace {
// A connection from one of the loopback's addresses (all of 127/8 is the loopback).
class Raw {
public:
    Raw(const char* from, int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        timeval wait{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~Raw() { close(fd_); }
    bool connected() const { return connected_; }
    bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    // What arrives until the server closes or pauses for the socket's timeout ("" when closed at once).
    std::string receive()
    {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return out;
            out.append(buffer, static_cast<size_t>(n));
            if (out.find("\r\n\r\n") != std::string::npos && out.find("</html>") != std::string::npos) return out;
        }
    }
    std::string ask(const std::string& path, const std::string& extraHeaders = "")
    {
        if (!send("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extraHeaders + "\r\n")) return "";
        return receive();
    }
    std::string post(const std::string& path, const std::string& form, const std::string& extraHeaders = "")
    {
        if (!send("POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
                  "application/x-www-form-urlencoded\r\n" + extraHeaders + "Content-Length: " + std::to_string(form.size()) +
                  "\r\n\r\n" + form))
            return "";
        std::string out = receive();
        // The score reply is short and has no page end: read until the server closes.
        for (std::string more; !(more = receive()).empty();) out += more;
        return out;
    }

    // A web form, with the form token a browser would hold.
    std::string submit(const std::string& path, const std::string& form)
    {
        return post(path, formBody(form), "Cookie: kruglauf_form=" + kFormToken + "\r\n");
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

int statusOf(const std::string& response) { return response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0; }

class ExposureTest : public ::testing::Test {
protected:
    void start(ServerOptions options)
    {
        std::string why;
        ASSERT_TRUE(db_.open(Backend::Sqlite, why)) << why;
        options.db = db_.target;
        server_ = std::make_unique<RunningServer>(std::move(options), [this] { return now_.load(); });
        ASSERT_TRUE(server_->start(why)) << why;
    }
    // The address in the log line of each request for `path`.
    std::vector<std::string> loggedClients(const std::string& path)
    {
        std::vector<std::string> out;
        for (const auto& line : server_->log()) {
            const size_t at = line.find(" GET " + path + " ");
            if (at == std::string::npos) continue;
            const size_t from = line.find(' ');
            out.push_back(line.substr(from + 1, at - from - 1));
        }
        return out;
    }
    TestDatabase db_;
    std::unique_ptr<RunningServer> server_;
    std::atomic<int64_t> now_{1797000000};
};
}  // namespace

TEST_F(ExposureTest, AHeadSentByteByByteIsCutOffAtTheDeadlineWhileOthersAreServed)
{
    ServerOptions o = testOptions("");
    o.settings.requestSeconds = 1;
    start(o);
    Raw slow("127.0.0.2", server_->port());
    ASSERT_TRUE(slow.connected());
    const std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Padding: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    const auto started = std::chrono::steady_clock::now();
    bool cut = false;
    // Never idle long enough for an inactivity timeout: only the whole-head deadline ends it.
    for (size_t i = 0; i < head.size() && !cut; ++i) {
        cut = !slow.send(head.substr(i, 1));
        if (i == 2) {
            EXPECT_EQ(statusOf(Raw("127.0.0.3", server_->port()).ask("/")), 200);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(1600)) break;
    }
    const std::string answer = slow.receive();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(statusOf(answer), 408) << answer;
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 3.0);
}

TEST_F(ExposureTest, ConnectionsFromOneAddressAreCappedOthersAreNot)
{
    ServerOptions o = testOptions("");
    o.settings.connectionsPerAddress = 3;
    start(o);
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<Raw>("127.0.0.4", server_->port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // accepted by the server
    EXPECT_EQ(Raw("127.0.0.4", server_->port()).ask("/"), "");     // closed unanswered
    EXPECT_EQ(statusOf(Raw("127.0.0.5", server_->port()).ask("/")), 200);
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(statusOf(Raw("127.0.0.4", server_->port()).ask("/")), 200);  // a place came free
}

TEST_F(ExposureTest, BehindATrustedProxyTheForwardedClientIsLimitedAndLogged)
{
    ServerOptions o = testOptions("");
    std::string error;
    ASSERT_TRUE(AddressRanges::parse("127.0.0.6/32", o.settings.trustedProxies, error));
    o.settings.connectionsPerAddress = 2;
    o.settings.ratePerMinute = 2;
    start(o);
    // The proxy holds more connections than any one address may.
    std::vector<std::unique_ptr<Raw>> proxy;
    for (int i = 0; i < 4; ++i) proxy.push_back(std::make_unique<Raw>("127.0.0.6", server_->port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string anna = "X-Forwarded-For: 198.51.100.1\r\n", bert = "X-Forwarded-For: 6.6.6.6, 198.51.100.2\r\n";
    EXPECT_EQ(statusOf(proxy[0]->ask("/", anna)), 200);
    EXPECT_EQ(statusOf(proxy[1]->ask("/", anna)), 200);
    EXPECT_EQ(statusOf(proxy[2]->ask("/", anna)), 429);  // Anna's own limit
    EXPECT_EQ(statusOf(proxy[3]->ask("/", bert)), 200);  // not shared with Bert
    // A stranger's header is not believed.
    EXPECT_EQ(statusOf(Raw("127.0.0.7", server_->port()).ask("/", anna)), 200);
    EXPECT_EQ(loggedClients("/"), (std::vector<std::string>{"198.51.100.1", "198.51.100.1", "198.51.100.1",
                                                            "198.51.100.2", "127.0.0.7"}));
}

TEST(ServerPasswordThrottle, PausesGrowAfterAFewMistakes)
{
    const struct {
        int64_t failures, ms;
    } cases[] = {{0, 0}, {2, 0}, {3, 1000}, {4, 2000}, {7, 16000}, {12, 512000}, {13, 900000}, {64, 900000}};
    for (const auto& c : cases) EXPECT_EQ(PasswordThrottle::delayMs(c.failures), c.ms) << c.failures;
}

TEST_F(ExposureTest, WrongPasswordsPauseThatAccountForThatAddressOnly)
{
    start(testOptions(""));
    ASSERT_EQ(statusOf(Raw("127.0.0.8", server_->port())
                           .submit("/signup", "email=anna%40example.org&nickname=Anna&password=geheim12&password2=geheim12")),
              200);
    const auto login = [&](const char* from, const char* password) {
        return statusOf(Raw(from, server_->port()).submit("/user/login", std::string("email=anna%40example.org&password=") + password));
    };
    const auto report = [&](const char* from, const char* password) {
        const std::string reply =
            Raw(from, server_->port()).post("/r0005.asp", postedReport("anna@example.org", password, 100, testOptions("").settings.scrambleKey));
        return reply.substr(reply.find("\r\n\r\n") + 4, 1);
    };
    // Two wrong on the web and one in the game: three mistakes are free, then the pause starts.
    EXPECT_EQ(login("127.0.0.8", "falsch01"), 403);
    EXPECT_EQ(report("127.0.0.8", "falsch02"), "3");  // the password page
    EXPECT_EQ(login("127.0.0.8", "falsch03"), 403);
    EXPECT_EQ(login("127.0.0.8", "geheim12"), 429);  // even the right one waits, unchecked
    EXPECT_EQ(report("127.0.0.8", "geheim12"), "4");  // registered nothing, try again
    // Anna at another computer is not held up by what happens at this one.
    EXPECT_EQ(login("127.0.0.9", "geheim12"), 303);
    now_ += 1;
    EXPECT_EQ(login("127.0.0.8", "falsch04"), 403);  // the fourth mistake: two seconds now
    now_ += 1;
    EXPECT_EQ(login("127.0.0.8", "geheim12"), 429);
    now_ += 1;
    EXPECT_EQ(login("127.0.0.8", "geheim12"), 303);  // and a success forgets the mistakes
    EXPECT_EQ(login("127.0.0.8", "falsch05"), 403);
    EXPECT_EQ(login("127.0.0.8", "geheim12"), 303);
}

TEST_F(ExposureTest, ASlowPasswordHashHoldsUpNoOtherConnection)
{
    ServerOptions o = testOptions("");
    o.settings.hash = HashLimits{8, size_t{64} << 20};  // a sign-up takes a good while
    o.threads = 4;
    start(o);
    std::thread signUp([&] {
        Raw("127.0.0.10", server_->port()).submit("/signup", "email=anna%40example.org&nickname=Anna&password=geheim12&password2=geheim12");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the hash has started
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(statusOf(Raw("127.0.0.11", server_->port()).ask("/dll/")), 200);
    const double waitedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    signUp.join();
    double hashMs = 0;
    for (const auto& line : server_->log())
        if (line.find("POST /signup 200") != std::string::npos) hashMs = std::stod(line.substr(line.find(" 200 ") + 5));
    ASSERT_GT(hashMs, 0);
    // Answered beside the hash, not after it.
    EXPECT_LT(waitedMs, hashMs / 2) << "the page waited " << waitedMs << " ms, the sign-up took " << hashMs << " ms";
}
