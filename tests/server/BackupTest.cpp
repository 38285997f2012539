// The backup command: a copy taken while writers go on is one consistent snapshot that opens as
// a store again (the restore), and wrong requests leave no file behind.
#include <sstream>

#include "ServerFixture.h"
#include "server/Backup.h"

namespace {
namespace fs = std::filesystem;

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(db_.open(Backend::Sqlite, why)) << why;
        dir = fs::path(db_.target).parent_path();
        store = std::make_unique<Store>(std::shared_ptr<Database>(openDatabase(db_.target)), 4);
        store->migrate();
    }
    int run(const std::string& from, const std::string& to)
    {
        out.str("");
        err.str("");
        return backupDatabase(from, to, out, err);
    }
    ScoreRecord score(int64_t member, int32_t value)
    {
        ScoreRecord r;
        r.memberId = member;
        r.score = value;
        r.computerId = "12345678-1234-5678-0123-456789ABCDEF";
        r.createdAt = 1000 + value;
        return r;
    }

    TestDatabase db_;
    fs::path dir;
    std::unique_ptr<Store> store;
    std::ostringstream out, err;
};

TEST_F(BackupTest, ACopyTakenWhileScoresArriveRestoresAsAConsistentStore)
{
    int64_t anna = 0;
    ASSERT_EQ(store->addMember("anna@example.org", "Anna", "hash-anna", 100, &anna), Store::AddResult::Added);
    for (int32_t i = 1; i <= 200; ++i) store->addScore(score(anna, i));

    // A writer keeps adding scores all through the copy, each one a transaction of its own.
    std::atomic<bool> done{false};
    std::atomic<int32_t> written{200};
    std::thread writer([&] {
        Store other(std::shared_ptr<Database>(openDatabase(db_.target)), 1);
        while (!done) other.addScore(score(anna, ++written));
    });
    const std::string file = (dir / "copy.db").string();
    const int status = run(db_.target, file);
    done = true;
    writer.join();
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_NE(out.str().find("schema version " + std::to_string(Store::latestSchemaVersion())), std::string::npos)
        << out.str();
    EXPECT_FALSE(fs::exists(file + "-wal")) << "the copy needs no write-ahead log beside it";

    // Restore: the copy alone, under the store's name in a fresh folder, as an operator would.
    const fs::path restored = dir / "restored" / "scores.db";
    fs::create_directories(restored.parent_path());
    fs::copy_file(file, restored);
    Store back(std::shared_ptr<Database>(openDatabase(restored.string())), 2);
    back.migrate();
    EXPECT_EQ(back.schemaVersion(), Store::latestSchemaVersion());
    const auto member = back.memberByEmail("anna@example.org");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->passwordHash, "hash-anna");
    // A snapshot: some count between what was there before and what the writer reached, with
    // every score from 1 up to it present (no gap, no torn transaction).
    const int64_t kept = back.scoreCount(anna);
    EXPECT_GE(kept, 200);
    EXPECT_LE(kept, written.load());
    const auto best = back.scoresOf(anna, 1);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].score, kept);
    // The restored store takes new scores.
    back.addScore(score(member->id, 100000));
    EXPECT_EQ(back.scoresOf(anna, 1)[0].score, 100000);
}

TEST_F(BackupTest, WrongRequestsSaySoAndLeaveNoFile)
{
    const std::string file = (dir / "copy.db").string();
    struct Case {
        const char* what;
        std::string from, to;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a PostgreSQL target", "postgresql://localhost/kruglauf", file, 2, "pg_dump"},
        {"a key=value PostgreSQL target", "host=/run/postgresql dbname=kruglauf", file, 2, "pg_dump"},
        {"no such database", (dir / "missing.db").string(), file, 2, "no database file"},
        {"the database onto itself", db_.target, db_.target, 2, "the database itself"},
        {"a folder that is not there", db_.target, (dir / "no" / "such" / "copy.db").string(), 1, "failed"},
        {"a file that is no database", (dir / "text.db").string(), file, 1, "cannot read"},
    };
    std::ofstream(dir / "text.db") << "this is not a database, only some words in a file that is long enough\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.from, c.to), c.status);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(file));
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(store->schemaVersion(), Store::latestSchemaVersion()) << "the database is untouched";
}

TEST_F(BackupTest, ANewCopyReplacesAnOlderOneWhole)
{
    const std::string file = (dir / "copy.db").string();
    ASSERT_EQ(run(db_.target, file), 0) << err.str();
    ASSERT_EQ(store->addMember("bob@example.org", "Bob", "hash-bob", 100), Store::AddResult::Added);
    ASSERT_EQ(run(db_.target, file), 0) << err.str();
    Store back(std::shared_ptr<Database>(openDatabase(file)), 1);
    EXPECT_TRUE(back.memberByEmail("bob@example.org"));
}
}  // namespace
