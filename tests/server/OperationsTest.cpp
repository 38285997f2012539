// What operators read: /metrics in the Prometheus text format (counted requests, registrations,
// connections, pool, mail), answered only to loopback and allowed ranges; /healthz as a database
// round trip, outside the rate limit; JSON log lines with request ids.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "PostedReport.h"
#include "FormPost.h"
#include "ServerFixture.h"
#include "server/Operations.h"

namespace {
// The samples of an exposition by "name{labels}"; fails the test on any line outside the format:
// HELP and TYPE before a family's samples, valid names and labels, numbers as values, histogram
// buckets that never fall and end in +Inf equal to the count.
std::map<std::string, double> parseExposition(const std::string& text)
{
    std::map<std::string, double> samples;
    // Family name to type, filled as TYPE lines are read. A sample is looked up here at once, so a
    // TYPE line that comes after its samples fails the test.
    std::map<std::string, std::string> types;
    const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) \S.*)");
    const std::regex type(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
    // The whole line must match, so a sample with a timestamp after its value is refused. Group 1
    // is the bare metric name.
    const std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="([^"\\\n]|\\[\\"n])*",?)*\})? (-?[0-9.eE+-]+|\+Inf|NaN))");
    std::istringstream in(text);
    std::string line;
    // The latest bucket value of each histogram series, keyed by the sample without its le label.
    std::map<std::string, double> lastBucket;
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, help)) continue;
        if (std::regex_match(line, m, type)) {
            EXPECT_FALSE(types.count(m[1])) << "a second TYPE for " << m[1];
            types[m[1]] = m[2];
            continue;
        }
        if (!std::regex_match(line, m, sample)) {
            ADD_FAILURE() << "not in the text format: " << line;
            continue;
        }
        std::string family = m[1];
        // A histogram's samples carry a suffix that its TYPE line lacks:
        // kruglauf_http_request_duration_seconds_bucket belongs to
        // kruglauf_http_request_duration_seconds. The suffix is cut only if the shorter name is a
        // known histogram, so a counter whose own name ends in _count keeps it.
        for (const char* suffix : {"_bucket", "_sum", "_count"}) {
            const std::string s = suffix;
            if (family.size() > s.size() && family.compare(family.size() - s.size(), s.size(), s) == 0 &&
                types.count(family.substr(0, family.size() - s.size())) &&
                types[family.substr(0, family.size() - s.size())] == "histogram")
                family = family.substr(0, family.size() - s.size());
        }
        EXPECT_TRUE(types.count(family)) << "no TYPE before " << line;
        // Split at the last space, because a label value may contain spaces itself.
        const std::string key = line.substr(0, line.rfind(' '));
        EXPECT_FALSE(samples.count(key)) << "twice: " << key;
        const double value = std::stod(line.substr(line.rfind(' ') + 1));
        samples[key] = value;
        if (m[1] == family + "_bucket") {
            // Dropping le gives the buckets of one series a common key:
            // {route="/",method="GET",le="1"} becomes {route="/",method="GET"}. Buckets are
            // compared in the order of the text, so they must be written with rising bounds.
            const std::string series = std::regex_replace(key, std::regex(R"(,?le="[^"]*")"), "");
            if (lastBucket.count(series)) {
                EXPECT_GE(value, lastBucket[series]) << "a bucket below the one before: " << line;
            }
            lastBucket[series] = value;
        }
    }
    // What is left in lastBucket is the last bucket written for each series. Its _count must
    // exist, which is checked first because samples[count] would insert a zero for a missing one.
    for (const auto& [series, inf] : lastBucket) {
        const std::string count = std::regex_replace(series, std::regex("_bucket"), "_count");
        EXPECT_EQ(samples.count(count), 1u) << count;
        EXPECT_EQ(inf, samples[count]) << "the +Inf bucket is not the count of " << series;
    }
    return samples;
}

// SetUp prepares the database and the options but starts no server, so a test can change the
// options first and then call start(). Tests that drive the router or a function directly never
// call it.
class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(db_.open(Backend::Sqlite, why)) << why;
        options = testOptions(db_.target);
    }
    void start()
    {
        server = std::make_unique<RunningServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
    }
    // A new client for each call, so each request comes over a connection of its own.
    httplib::Client web() { return httplib::Client("127.0.0.1", server->port()); }
    // Fetches and checks one exposition. It returns a value, so it cannot use the ASSERT macros;
    // without an answer it returns an empty map, and the caller's at() then throws and fails the
    // test.
    std::map<std::string, double> scrape()
    {
        auto res = web().Get("/metrics");
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        return parseExposition(res->body);
    }

    // Declared before the server, so it is destroyed after it and the database outlives its user.
    TestDatabase db_;
    ServerOptions options;
    std::unique_ptr<RunningServer> server;
};

TEST_F(OperationsTest, MetricsCountRequestsRegistrationsAndLatency)
{
    start();
    // The sign-up comes first because the score reports below need Anna's account.
    auto res = web().Post("/signup", formHeaders(), formFields({{"email", "anna@example.org"}, {"nickname", "Anna"},
                                                                       {"password", "geheim12"}, {"password2", "geheim12"}}));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const auto& k = options.settings.scrambleKey;
    const std::string form = "application/x-www-form-urlencoded";
    // Two good reports, one wrong password, one unknown member and one body that is no report: the
    // outcomes 2, 1, 1 and 1 below. All five count as status 200, since a refusal is told in the
    // reply's body and not by the HTTP status.
    for (const auto& body : {postedReport("anna@example.org", "geheim12", 500, k),
                             postedReport("anna@example.org", "geheim12", 700, k),
                             postedReport("anna@example.org", "falsch99", 900, k),
                             postedReport("bob@example.org", "geheim12", 900, k), std::string("garbage")})
        ASSERT_TRUE(web().Post("/r0005.asp", body, form.c_str()));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(web().Get("/"));
    // These are GET requests, yet they are counted under the method "other" as well as the route
    // "unmatched".
    for (const char* stranger : {"/wp-login.php", "/a/b/c", "/%FF"}) ASSERT_TRUE(web().Get(stranger));

    const auto s = scrape();
    EXPECT_EQ(s.at(R"(kruglauf_http_requests_total{route="/",method="GET",status="200"})"), 3);
    EXPECT_EQ(s.at(R"(kruglauf_http_requests_total{route="/r0005.asp",method="POST",status="200"})"), 5);
    EXPECT_EQ(s.at(R"(kruglauf_http_requests_total{route="/signup",method="POST",status="200"})"), 1);
    // Paths strangers pick make one series, not one each.
    EXPECT_EQ(s.at(R"(kruglauf_http_requests_total{route="unmatched",method="other",status="404"})"), 3);
    EXPECT_EQ(s.at(R"(kruglauf_score_registrations_total{outcome="registered"})"), 2);
    EXPECT_EQ(s.at(R"(kruglauf_score_registrations_total{outcome="wrong_password"})"), 1);
    EXPECT_EQ(s.at(R"(kruglauf_score_registrations_total{outcome="unknown_member"})"), 1);
    EXPECT_EQ(s.at(R"(kruglauf_score_registrations_total{outcome="refused"})"), 1);
    EXPECT_EQ(s.at(R"(kruglauf_http_request_duration_seconds_count{route="/",method="GET"})"), 3);
    // The sign-up hashes a password: its time is in the sum and in no bucket below it.
    const double signup = s.at(R"(kruglauf_http_request_duration_seconds_sum{route="/signup",method="POST"})");
    EXPECT_GT(signup, 0);
    EXPECT_LT(signup, 10);
    for (const double bound : Metrics::kBuckets) {
        char le[32];
        // The bound must be printed exactly as in the le label, because the sample is looked up by
        // its text and a different spelling makes at() throw.
        std::snprintf(le, sizeof le, "%.9g", bound);
        const double below = s.at(std::string(R"(kruglauf_http_request_duration_seconds_bucket{route="/signup",method="POST",le=")") +
                                  le + "\"}");
        // Buckets are cumulative: each counts the requests that took no longer than its bound. A
        // sign-up of 0.3 s would read 0 under a bound of 0.25 and 1 under a bound of 0.5.
        EXPECT_EQ(below, bound >= signup ? 1 : 0) << "le=" << le << " for a request of " << signup << " s";
    }
}

TEST_F(OperationsTest, ConnectionsPoolAndMailAreReadAtTheScrape)
{
    // A relay nobody listens on: every attempt fails and the mail stays in the outbox.
    options.mail.smtpUrl = "smtp://127.0.0.1:1";
    start();
    // Put straight into the store, which saves a sign-up. Nobody logs in here, so the hash need
    // not be a real one.
    ASSERT_EQ(server->store().addMember("anna@example.org", "Anna", "x", 100), Store::AddResult::Added);
    auto res = web().Post("/getpass.asp", formHeaders(), formFields({{"mail", "anna@example.org"}}));
    ASSERT_TRUE(res);
    auto s = scrape();
    // The attempt is made apart from the request that queued the mail, so the scrape is repeated
    // for up to about five seconds. The exact 1 below holds as long as the next attempt is not due
    // yet.
    for (int i = 0; i < 100 && s.at("kruglauf_mails_failed_total") < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s = scrape();
    }
    EXPECT_EQ(s.at("kruglauf_mails_queued_total"), 1);
    EXPECT_EQ(s.at("kruglauf_mails_failed_total"), 1);
    EXPECT_EQ(s.at("kruglauf_mails_sent_total"), 0);
    EXPECT_EQ(s.at("kruglauf_mail_outbox_unsent"), 1);

    // The scrape goes through the same server, so a connection it borrows itself must not show in
    // this number.
    EXPECT_EQ(s.at("kruglauf_db_pool_in_use"), 0);
    {
        // The lease is held to the end of this block, so the gauge reads 1 inside it and 0 again
        // after it.
        auto held = server->store().pool().lease();
        EXPECT_EQ(scrape().at("kruglauf_db_pool_in_use"), 1);
    }
    EXPECT_EQ(scrape().at("kruglauf_db_pool_in_use"), 0);

    // Three connections that send nothing are open beside the scrape's own.
    const double before = scrape().at("kruglauf_connections_open");
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        idle.push_back(fd);
    }
    double open = 0;
    // connect() succeeds once the kernel has finished the handshake, which can be before the
    // server accepts and counts the connection; hence the polling, for 100 rounds.
    for (int i = 0; i < 100 && open < before + 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open = scrape().at("kruglauf_connections_open");
    }
    EXPECT_EQ(open, before + 3);
    for (int fd : idle) close(fd);
    // The server notices the closed sockets in its own time. `open` still holds the last reading,
    // before + 3, which is what lets this loop begin.
    for (int i = 0; i < 100 && open > before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open = scrape().at("kruglauf_connections_open");
    }
    EXPECT_EQ(open, before);
}

// The middleware alone, with requests from chosen addresses: who may read /metrics, and what
// the others find there.
TEST_F(OperationsTest, MetricsAnswerOnlyLoopbackAndTheAllowedRanges)
{
    // No server runs here: a store of its own on the fixture's database and a router with nothing
    // but this middleware, so the client address can be set freely.
    Store store(std::shared_ptr<Database>(openDatabase(db_.target)), 2);
    Metrics metrics;
    AddressRanges allow;
    std::string bad;
    ASSERT_TRUE(AddressRanges::parse("10.20.0.0/16,fd00:1::/32", allow, bad)) << bad;
    http::Router router;
    router.use(operationsPages(store, metrics, allow));
    struct Case {
        const char* client;
        int status;
    };
    // Loopback is let in without being in `allow`, and IPv4 addresses written as IPv6 count as the
    // IPv4 address they hold. Text that is no address is refused. Refusals are 404, the same as
    // for a page that does not exist.
    const std::vector<Case> cases = {
        {"127.0.0.1", 200},   {"127.8.9.10", 200},      {"::1", 200},         {"::ffff:127.0.0.1", 200},
        {"10.20.3.4", 200},   {"::ffff:10.20.3.4", 200}, {"fd00:1:2::3", 200}, {"10.21.0.1", 404},
        {"192.168.1.1", 404}, {"fd00:2::1", 404},        {"::2", 404},
        {"not an address", 404},
    };
    for (const Case& c : cases) {
        http::Request req;
        req.method = "GET";
        req.path = "/metrics";
        req.peer = "127.0.0.1";  // a proxy on this machine: the client it speaks for decides
        req.client = c.client;
        const http::Response res = router.dispatch(req);
        EXPECT_EQ(res.status, c.status) << c.client;
        // rfind with position 0 tests only the start of the body: metrics text must be there
        // exactly when the status is 200.
        EXPECT_EQ(res.body.rfind("# HELP kruglauf_", 0) == 0, c.status == 200) << c.client;
    }
}

TEST_F(OperationsTest, TheHealthCheckIsADatabaseRoundTripOutsideTheRateLimit)
{
    options.settings.ratePerMinute = 2;
    start();
    // Five checks under a limit of two a minute. The two pages after them still get 200, so the
    // checks used up none of the allowance.
    for (int i = 0; i < 5; ++i) {
        auto res = web().Get("/healthz");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "ok\n");
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    }
    EXPECT_EQ(web().Get("/")->status, 200);
    EXPECT_EQ(web().Get("/")->status, 200);
    EXPECT_EQ(web().Get("/")->status, 429) << "the limit holds for pages";
    // Asked after the limit has been reached, so /metrics is outside it as well.
    EXPECT_EQ(web().Get("/metrics")->status, 200);

    // A database that cannot be reached: 503, and the log says why.
    Store broken(std::shared_ptr<Database>(openDatabase("/dev/null/no/such/scores.db")), 1);
    Metrics metrics;
    http::Router router;
    router.use(operationsPages(broken, metrics, {}));
    http::Request req;
    req.method = "GET";
    req.path = "/healthz";
    // Neither loopback nor in an allowed range, and the answer is still 503 and not 404: the
    // health check is open to any address, unlike /metrics.
    req.peer = "192.0.2.1";
    const http::Response res = router.dispatch(req);
    EXPECT_EQ(res.status, 503);
    EXPECT_EQ(res.body, "database unavailable\n");
    // The caller gets a fixed sentence; the cause travels in `note`.
    EXPECT_NE(res.note.find("database"), std::string::npos);
}

TEST_F(OperationsTest, JsonLogLinesCarryTheRequestIdSentBack)
{
    options.settings.logFormat = LogFormat::Json;
    start();
    std::vector<std::string> ids;
    // A plain page, a path whose decoded bytes are not UTF-8, and a query holding a quote and a
    // newline, which would break the JSON line if written raw.
    for (const char* path : {"/", "/%FF%FE", "/signup?x=%22%0A"}) {
        auto res = web().Get(path);
        ASSERT_TRUE(res);
        ids.push_back(res->get_header_value("X-Request-Id"));
        EXPECT_FALSE(ids.back().empty());
    }
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "ids repeat";
    std::vector<nlohmann::json> lines;
    for (const std::string& line : server->log()) {
        ASSERT_EQ(line.find('\n'), std::string::npos);
        // The last argument turns exceptions off: a line that does not parse gives a discarded
        // value, so the failure message can show it.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "not JSON: " << line;
        lines.push_back(j);
    }
    // Checked before indexing. The requests were made one after another, so line i belongs to
    // ids[i].
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["request_id"], ids[0]);
    EXPECT_EQ(lines[0]["client"], "127.0.0.1");
    EXPECT_EQ(lines[0]["method"], "GET");
    EXPECT_EQ(lines[0]["path"], "/");
    EXPECT_EQ(lines[0]["route"], "/");
    EXPECT_EQ(lines[0]["status"], 200);
    EXPECT_TRUE(lines[0]["ms"].is_number());
    EXPECT_TRUE(std::regex_match(lines[0]["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    // Bytes that are not UTF-8 are replaced, and the line stays one line of JSON.
    EXPECT_EQ(lines[1]["request_id"], ids[1]);
    EXPECT_EQ(lines[1]["status"], 404);
    // A path no route matched has no "route" field at all, where the metrics use the label
    // "unmatched".
    EXPECT_FALSE(lines[1].contains("route"));
    EXPECT_EQ(lines[2]["path"], "/signup") << "the query stays out of the log";
}

TEST_F(OperationsTest, OnlyATrustedProxyNamesTheRequestId)
{
    AddressRanges proxies;
    std::string error;
    ASSERT_TRUE(AddressRanges::parse("192.0.2.0/24", proxies, error)) << error;
    struct Case {
        const char* peer;
        std::string given;
        bool taken;
    };
    // From the proxy's range an id is taken over if it has the right form: 64 characters pass and
    // 65 do not, and a space, quotes or an empty value are refused. The last case is well formed
    // but comes from outside the range.
    const std::vector<Case> cases = {
        {"192.0.2.7", "0123456789abcdef0123456789abcdef", true},
        {"192.0.2.7", "edge-1_A", true},
        {"192.0.2.7", std::string(64, 'a'), true},
        {"192.0.2.7", std::string(65, 'a'), false},
        {"192.0.2.7", "a b", false},
        {"192.0.2.7", "\"x\"", false},
        {"192.0.2.7", "", false},
        {"198.51.100.1", "0123456789abcdef0123456789abcdef", false},
    };
    for (const Case& c : cases) {
        http::Request req;
        // Trust goes by the address of the connection itself; `client` is left unset.
        req.peer = c.peer;
        req.headers = {{"x-request-id", c.given}};
        const std::string id = requestIdFor(req, proxies);
        // An id that is not taken is replaced, never left out: the result then differs from the
        // given one and, as the next line checks, is not empty.
        EXPECT_EQ(id == c.given, c.taken) << c.peer << " " << c.given;
        EXPECT_FALSE(id.empty());
    }
}

}  // namespace
