// A migrated store on each back end, with helpers that add members and scores.
#pragma once
#include "ServerFixture.h"

class StoreOnBackend : public ::testing::TestWithParam<Backend> {
protected:
    // A back end that is not available skips the test. Otherwise the store starts empty at the
    // newest schema.
    void SetUp() override
    {
        std::string why;
        if (!db_.open(GetParam(), why)) GTEST_SKIP() << why;
        store = std::make_unique<Store>(std::shared_ptr<Database>(openDatabase(db_.target)), 4);
        store->migrate();
    }

    int64_t member(const std::string& nick)
    {
        int64_t id = 0;
        EXPECT_EQ(store->addMember(nick + "@example.org", nick, "hash-" + nick, 100, &id), Store::AddResult::Added);
        return id;
    }
    // Computer and play times are alike on every call, so give one member different values for
    // different games.
    int64_t score(int64_t member, int32_t value, int64_t at)
    {
        ScoreRecord r;
        r.memberId = member;
        r.score = value;
        r.computerId = "12345678-1234-5678-0123-456789ABCDEF";
        r.system = "CPU UNKNOWN Ver 6.1 Build 0";
        r.createdAt = at;
        return store->addScore(r);
    }

    // Outlives store, whose connections must close before the database is removed.
    TestDatabase db_;
    std::unique_ptr<Store> store;
};
