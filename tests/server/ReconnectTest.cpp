// The store when its database goes away under it: broken connections are replaced, work that
// cannot have happened is done again, a write that may have committed is not, a registration
// posted twice is stored once, and a server comes back by itself after PostgreSQL restarts.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "PostedReport.h"
#include "FormPost.h"
#include "ServerFixture.h"

namespace {
// Ends every server process serving `conninfo`'s database, as a restart or an administrator would.
void terminateBackends(const std::string& conninfo)
{
    const std::string dbname = conninfo.substr(conninfo.find("dbname=") + 7);
    const std::string admin = conninfo.substr(0, conninfo.find("dbname=")) + "dbname=postgres";
    auto c = openDatabase(admin)->connect();
    c->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?1 AND pid <> pg_backend_pid()",
            {dbname});
    // Termination is asynchronous: wait until the server has let them go.
    for (int i = 0; i < 200; ++i) {
        if (c->exec("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ?1", {dbname}).rows.at(0).integer(0) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "backends of " << dbname << " still running";
}

class PostgresReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!db_.open(Backend::Postgres, why)) GTEST_SKIP() << why;
        store = std::make_unique<Store>(std::shared_ptr<Database>(openDatabase(db_.target)), 4);
        store->migrate();
        ASSERT_EQ(store->addMember("anna@example.org", "Anna", "h", 1, &anna), Store::AddResult::Added);
    }
    ScoreRecord record(int32_t score)
    {
        ScoreRecord r;
        r.memberId = anna;
        r.score = score;
        r.computerId = "12345678-1234-5678-0123-456789ABCDEF";
        return r;
    }
    int64_t rows(const std::string& table)
    {
        return store->pool().lease()->exec("SELECT COUNT(*) FROM " + table).rows.at(0).integer(0);
    }

    TestDatabase db_;
    std::unique_ptr<Store> store;
    int64_t anna = 0;
};

int64_t backendPid(DbConnection& c) { return c.exec("SELECT pg_backend_pid()").rows.at(0).integer(0); }
}  // namespace

TEST_F(PostgresReconnectTest, PooledConnectionsWhoseServerWentAwayAreReplacedBeforeUse)
{
    // Each kind of use, on a pool whose idle connections all died meanwhile.
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"read", [&] { EXPECT_TRUE(store->memberByEmail("anna@example.org")); }},
        {"single write", [&] { store->setPasswordHash(anna, "h2"); }},
        {"transaction", [&] { store->addScore(record(100)); }},
        {"statements on one lease", [&] { store->prune(5); }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        {
            // Fill the pool with more than one idle connection.
            auto a = store->pool().lease();
            auto b = store->pool().lease();
            a->exec("SELECT 1");
            b->exec("SELECT 1");
        }
        terminateBackends(db_.target);
        EXPECT_NO_THROW(use());
    }
    EXPECT_EQ(store->memberById(anna)->passwordHash, "h2");
    EXPECT_EQ(store->scoreCount(anna), 1);
}

TEST_F(PostgresReconnectTest, ATransactionBrokenBeforeCommitRunsOnceMoreOnAFreshConnection)
{
    int runs = 0;
    inWriteTransaction(store->pool(), [&](DbConnection& c) {
        ++runs;
        c.exec("INSERT INTO sessions (token_hash, member_id, expires_at) VALUES ('t1', ?1, 9)", {anna});
        if (runs == 1) {
            const std::string pid = std::to_string(backendPid(c));
            openDatabase(db_.target)->connect()->exec("SELECT pg_terminate_backend(" + pid + ")");
            c.exec("SELECT 1");  // finds its connection gone
        }
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rows("sessions"), 1);
}

TEST_F(PostgresReconnectTest, AConnectionLostAtCommitIsNotRetried)
{
    int runs = 0;
    try {
        inWriteTransaction(store->pool(), [&](DbConnection& c) {
            ++runs;
            c.exec("INSERT INTO sessions (token_hash, member_id, expires_at) VALUES ('t2', ?1, 9)", {anna});
            const std::string pid = std::to_string(backendPid(c));
            openDatabase(db_.target)->connect()->exec("SELECT pg_terminate_backend(" + pid + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // COMMIT is what finds it gone
        });
        ADD_FAILURE() << "the lost commit was reported as done";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(rows("sessions"), 0);
    EXPECT_NO_THROW(store->createSession("t3", anna, 9));  // and the pool goes on with a fresh one
}

TEST_F(PostgresReconnectTest, ASingleWriteLostInFlightIsNotSentAgain)
{
    auto lease = store->pool().lease();
    const std::string pid = std::to_string(backendPid(*lease));
    // The statement is sent and its server ends while it runs: it may or may not have happened.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        openDatabase(db_.target)->connect()->exec("SELECT pg_terminate_backend(" + pid + ")");
    });
    EXPECT_THROW(lease->exec("INSERT INTO sessions (token_hash, member_id, expires_at)"
                             " SELECT 'slow', CAST(?1 AS BIGINT), 9 FROM (SELECT pg_sleep(2)) AS pause",
                             {anna}),
                 DbError);
    killer.join();
    EXPECT_EQ(rows("sessions"), 0);
    EXPECT_FALSE(lease->reusable());
    // A read on the same connection, by contrast, reopens it and is answered.
    EXPECT_EQ(lease->exec("SELECT COUNT(*) FROM members").rows.at(0).integer(0), 1);
}

// Registrations through a real server while its PostgreSQL cluster restarts: every client sends
// its games one after the other and sends a game again until the reply says it is registered, as
// the program offers an unregistered score again.
TEST(PostgresRestart, RegistrationsSucceedSoonAfterARestartWithNothingLostOrDoubled)
{
    const std::string state = KR_PG_RESTART_STATE;
    const std::string script = KR_PG_CLUSTER_SCRIPT;
    if (std::system((script + " start " + state + " >/dev/null 2>&1").c_str()) != 0) FAIL() << "cluster script failed";
    struct Stop {
        std::string command;
        ~Stop() { (void)std::system(command.c_str()); }
    } stop{script + " stop " + state + " >/dev/null 2>&1"};
    std::ifstream status(state + "/status");
    std::string word, socketDir;
    status >> word >> socketDir;
    if (word != "ready") GTEST_SKIP() << "no PostgreSQL cluster of its own here (" << word << ")";

    RunningServer server(testOptions("host=" + socketDir + " user=kruglauf dbname=postgres"));
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    constexpr int kClients = 6, kEach = 40;
    for (int c = 0; c < kClients; ++c) {
        auto res = httplib::Client("127.0.0.1", server.port())
                       .Post("/signup", formHeaders(), formFields(httplib::Params{{"email", "r" + std::to_string(c) + "@example.org"},
                                                        {"nickname", "Restart " + std::to_string(c)},
                                                        {"password", "geheim12"},
                                                        {"password2", "geheim12"}}));
        ASSERT_TRUE(res && res->status == 200);
    }
    using Clock = std::chrono::steady_clock;
    std::atomic<int> refused{0};
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    std::mutex m;
    std::vector<Clock::time_point> successes;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(10, 0);
            for (int i = 0; i < kEach && Clock::now() < giveUp;) {
                const auto body = postedReport("r" + std::to_string(c) + "@example.org", "geheim12", c * 1000 + i,
                                               testOptions("").settings.scrambleKey);
                auto res = client.Post("/r0005.asp", body, "application/x-www-form-urlencoded");
                if (res && res->body == "0\r\n1\r\n") {
                    std::lock_guard<std::mutex> lock(m);
                    successes.push_back(Clock::now());
                    ++i;
                } else {
                    ++refused;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    // Let some registrations through, then restart under load.
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (successes.size() >= kClients * 5) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool restarted = std::system((script + " restart " + state).c_str()) == 0;
    const auto back = Clock::now();
    for (auto& t : clients) t.join();
    ASSERT_TRUE(restarted);
    Clock::time_point firstAfter = Clock::time_point::max();
    for (const auto& t : successes)
        if (t >= back) firstAfter = std::min(firstAfter, t);
    ASSERT_NE(firstAfter, Clock::time_point::max()) << "nothing registered after the restart";
    EXPECT_LT(std::chrono::duration<double>(firstAfter - back).count(), 5.0);
    for (int c = 0; c < kClients; ++c) {
        const auto member = server.store().memberByEmail("r" + std::to_string(c) + "@example.org");
        ASSERT_TRUE(member);
        const auto scores = server.store().scoresOf(member->id, 1000);
        std::multiset<int32_t> stored;
        for (const auto& s : scores) stored.insert(s.score);
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(stored.count(c * 1000 + i), 1u) << "client " << c << " game " << i;
        EXPECT_EQ(scores.size(), static_cast<size_t>(kEach));
    }
    RecordProperty("refused_during_restart", refused.load());
}
