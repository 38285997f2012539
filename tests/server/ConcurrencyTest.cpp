// Many clients at once: every registration is stored exactly once, and a contested sign-up has one
// winner, on both back ends.
#include <httplib.h>

#include <mutex>
#include <set>

#include "FormPost.h"
#include "ServerFixture.h"
#include "PostedReport.h"
#include "server/Boards.h"

namespace {
class ConcurrencyTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        std::string why;
        // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can
        // use server_ without a null check.
        if (!db_.open(GetParam(), why)) GTEST_SKIP() << why;
        server_ = std::make_unique<RunningServer>(testOptions(db_.target));
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }

    // Members are destroyed in reverse order: the server goes before the database it works on, so
    // keep db_ declared first.
    TestDatabase db_;
    std::unique_ptr<RunningServer> server_;
};
}  // namespace

TEST_P(ConcurrencyTest, ManyClientsRegisteringAtOnceLoseAndDoubleNothing)
{
    constexpr int kClients = 16, kEach = 12;
    // Sign-ups run one after another, so all members exist before the threads start posting for
    // them.
    for (int c = 0; c < kClients; ++c) {
        auto res = httplib::Client("127.0.0.1", server_->port())
                       .Post("/signup", formHeaders(), formFields(httplib::Params{{"email", "p" + std::to_string(c) + "@example.org"},
                                                        {"nickname", "Player " + std::to_string(c)},
                                                        {"password", "geheim12"},
                                                        {"password2", "geheim12"}}));
        // The result converts to false when no HTTP answer came, so it is tested before the status
        // is read.
        ASSERT_TRUE(res && res->status == 200);
    }
    std::atomic<int> registered{0}, other{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop goes on changing it; the counters are taken by
        // reference and outlive the threads, which are joined below.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server_->port());
            for (int i = 0; i < kEach; ++i) {
                // Distinct scores per client, so that every stored row can be told apart.
                auto res = client.Post("/r0005.asp", postedReport("p" + std::to_string(c) + "@example.org", "geheim12", c * 1000 + i,
                                                                    testOptions("").settings.scrambleKey),
                                       "application/x-www-form-urlencoded");
                (res && res->body == "0\r\n1\r\n" ? registered : other)++;
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(registered, kClients * kEach);
    EXPECT_EQ(other, 0);
    for (int c = 0; c < kClients; ++c) {
        const auto m = server_->store().memberByEmail("p" + std::to_string(c) + "@example.org");
        ASSERT_TRUE(m);
        // The limit of 100 lies well above the 12 expected rows, so a doubled row would show in
        // the count.
        const auto scores = server_->store().scoresOf(m->id, 100);
        std::set<int32_t> distinct;
        for (const auto& s : scores) distinct.insert(s.score);
        // Twelve rows rule out a loss or an extra row, and twelve distinct values rule out one
        // score stored twice in place of another. With the lowest and highest fixed as well,
        // client 3 must have exactly 3000 to 3011.
        EXPECT_EQ(scores.size(), static_cast<size_t>(kEach)) << c;
        EXPECT_EQ(distinct.size(), static_cast<size_t>(kEach)) << c;
        EXPECT_EQ(*distinct.begin(), c * 1000);
        EXPECT_EQ(*distinct.rbegin(), c * 1000 + kEach - 1);
    }
    // Ranked once their addresses are confirmed, with the scores registered before.
    EXPECT_TRUE(server_->store().boardPage(Board{}, false, 0, 100).empty());
    for (int c = 0; c < kClients; ++c)
        ASSERT_TRUE(confirmAddress(server_->store(), "p" + std::to_string(c) + "@example.org", unixNow()));
    const auto top = server_->store().boardPage(Board{}, false, 0, 100);
    ASSERT_EQ(top.size(), static_cast<size_t>(kClients));
    // The last client has c = 15 and its last score i = 11, so the top is 15 * 1000 + 11 = 15011.
    EXPECT_EQ(top[0].best, (kClients - 1) * 1000 + kEach - 1);
}

TEST_P(ConcurrencyTest, AContestedSignUpHasOneWinner)
{
    constexpr int kTries = 12;
    std::atomic<int> answered{0};
    std::mutex mutex;
    std::set<std::string> bodies;
    std::vector<std::thread> clients;
    for (int i = 0; i < kTries; ++i) {
        clients.emplace_back([&, i] {
            auto res = httplib::Client("127.0.0.1", server_->port())
                           .Post("/signup", formHeaders(), formFields(httplib::Params{{"email", "same@example.org"},
                                                            {"nickname", "Nick " + std::to_string(i)},
                                                            {"password", "geheim12"},
                                                            {"password2", "geheim12"}}));
            // This leaves only the thread's lambda; a failed try shows up later as answered
            // falling short of kTries.
            if (!res || res->status != 200) return;
            ++answered;
            // The set is shared by all the threads and needs the lock; answered is atomic and does
            // not.
            std::lock_guard<std::mutex> lock(mutex);
            bodies.insert(res->body);
        });
    }
    for (auto& t : clients) t.join();
    // Every try is answered alike; one of them made the member.
    EXPECT_EQ(answered, kTries);
    // Equal bodies collapse into one set entry. The nicknames differ per try, so a page that
    // echoed the nickname or told a loser that the address is taken would make a second entry.
    EXPECT_EQ(bodies.size(), 1u);
    // Counted in the table itself, since a lookup by address returns one member and would not
    // reveal a second row.
    const auto members = server_->store().pool().lease()->exec("SELECT COUNT(*) FROM members");
    EXPECT_EQ(members.rows.at(0).integer(0), 1);
    ASSERT_TRUE(server_->store().memberByEmail("same@example.org"));
}

// Instantiation covers the whole suite, including the TEST_P defined further down.
INSTANTIATE_TEST_SUITE_P(Backends, ConcurrencyTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

// Two server processes' worth of state (two hosts, two pools) on one PostgreSQL database: they
// migrate at the same moment and share members, scores and sessions.
TEST(ConcurrencyPostgres, TwoServersShareOneDatabase)
{
    TestDatabase db;
    std::string why;
    if (!db.open(Backend::Postgres, why)) GTEST_SKIP() << why;
    RunningServer a(testOptions(db.target)), b(testOptions(db.target));
    // Each thread writes its own string and flag, and they are read only after the joins, so they
    // need no lock.
    std::string errorA, errorB;
    bool startedA = false, startedB = false;
    std::thread ta([&] { startedA = a.start(errorA); });
    std::thread tb([&] { startedB = b.start(errorB); });
    ta.join();
    tb.join();
    ASSERT_TRUE(startedA) << errorA;
    ASSERT_TRUE(startedB) << errorB;
    EXPECT_EQ(a.store().schemaVersion(), Store::latestSchemaVersion());

    auto signUp = httplib::Client("127.0.0.1", a.port())
                      .Post("/signup", formHeaders(), formFields(httplib::Params{{"email", "anna@example.org"}, {"nickname", "Anna"},
                                                       {"password", "geheim12"}, {"password2", "geheim12"}}));
    ASSERT_TRUE(signUp && signUp->status == 200);
    // Signed up through a but confirmed through b's store, which works only if both see the same
    // member.
    ASSERT_TRUE(confirmAddress(b.store(), "anna@example.org", unixNow()));
    // The session made by one server is good on the other.
    auto login = httplib::Client("127.0.0.1", a.port())
                     .Post("/user/login", formHeaders(),
                           formFields(httplib::Params{{"email", "anna@example.org"}, {"password", "geheim12"}}));
    ASSERT_TRUE(login && login->status == 303);
    // Keeps the name=value part before the first semicolon; the attributes after it are not sent
    // back in a Cookie header.
    const std::string cookie = login->get_header_value("Set-Cookie").substr(0, login->get_header_value("Set-Cookie").find(';'));
    auto page = httplib::Client("127.0.0.1", b.port()).Get("/user/default.asp", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Hello, Anna"), std::string::npos);

    std::atomic<int> registered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            // Odd clients post to a and even ones to b, four threads on each, all for the same
            // member: 8 * 6 = 48 scores.
            httplib::Client client("127.0.0.1", (c % 2 ? a : b).port());
            for (int i = 0; i < 6; ++i) {
                auto res = client.Post("/r0005.asp",
                                       postedReport("anna@example.org", "geheim12", c * 100 + i,
                                                    testOptions("").settings.scrambleKey),
                                       "application/x-www-form-urlencoded");
                if (res && res->body == "0\r\n1\r\n") ++registered;
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(registered, 48);
    const auto m = b.store().memberByEmail("anna@example.org");
    ASSERT_TRUE(m);
    EXPECT_EQ(a.store().scoreCount(m->id), 48);
    // Client 7 sends the highest score, 7 * 100 + 5 = 705. It posts to a, and the place is read
    // through b.
    EXPECT_EQ(b.store().placeOn(Board{}, false, m->id)->best, 705);
}

// Two servers on one database (PostgreSQL, or one SQLite file with the limits in it): the
// requests of one address and the wrong passwords of one account count on both together.
TEST_P(ConcurrencyTest, LimitsHoldAcrossServersOfOneDatabase)
{
    // Drops the fixture's server, so that only the servers built here work on the database.
    server_.reset();
    ServerOptions o = testOptions(db_.target);
    o.settings.ratePerMinute = 5;
    o.settings.sharedLimits = true;
    RunningServer a(o), b(o);
    std::string why;
    ASSERT_TRUE(a.start(why)) << why;
    ASSERT_TRUE(b.start(why)) << why;
    std::vector<int> statuses;
    // Requests alternate b, a, b, a, b, a. Each server gets just three, below the limit of five,
    // so the 429 on the sixth can only come from a shared count.
    for (int i = 0; i < 6; ++i) {
        auto res = httplib::Client("127.0.0.1", (i % 2 ? a : b).port()).Get("/");
        statuses.push_back(res ? res->status : 0);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 200, 429}));

    // This address has just used up its five requests; the limit is lifted so that a 429 below
    // comes from the wrong passwords.
    o.settings.ratePerMinute = 0;
    RunningServer c(o), d(o);
    ASSERT_TRUE(c.start(why)) << why;
    ASSERT_TRUE(d.start(why)) << why;
    ASSERT_EQ(httplib::Client("127.0.0.1", c.port())
                  .Post("/signup", formHeaders(), formFields(httplib::Params{{"email", "anna@example.org"}, {"nickname", "Anna"},
                                                   {"password", "geheim12"}, {"password2", "geheim12"}}))
                  ->status,
              200);
    const auto login = [](RunningServer& s, const char* password) {
        auto res = httplib::Client("127.0.0.1", s.port())
                       .Post("/user/login", formHeaders(), formFields({{"email", "anna@example.org"}, {"password", password}}));
        return res ? res->status : 0;
    };
    // The mistakes fall on c, d, c, so d has seen only one itself when it turns down the correct
    // password.
    EXPECT_EQ(login(c, "falsch01"), 403);
    EXPECT_EQ(login(d, "falsch02"), 403);
    EXPECT_EQ(login(c, "falsch03"), 403);
    EXPECT_EQ(login(d, "geheim12"), 429);  // paused on the other server too
}
