// The boards: ISO weeks and months in UTC, and the stored best scores that every change to scores
// and members keeps up to date, on both back ends.
#include "StoreFixture.h"
#include "server/Boards.h"
#include "server/Text.h"

namespace {
int64_t at(int y, unsigned m, unsigned d, int64_t seconds = 0) { return daysFromCivil(y, m, d) * 86400 + seconds; }

std::vector<std::string> names(const std::vector<StandingRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(std::to_string(r.place) + "." + r.nickname + ":" + std::to_string(r.best));
    return out;
}
}  // namespace

TEST(Boards, WeeksAndMonthsAreNamedAndBoundedInUtc)
{
    const struct {
        int64_t time;
        const char* week;
        const char* month;
    } cases[] = {
        {at(2026, 12, 18, 12 * 3600), "2026-W51", "2026-12"},
        {at(2026, 12, 31, 86399), "2026-W53", "2026-12"},  // 2026 has 53 ISO weeks
        {at(2027, 1, 3), "2026-W53", "2027-01"},           // a Sunday still in the old ISO year
        {at(2027, 1, 4), "2027-W01", "2027-01"},
        {at(2024, 12, 30), "2025-W01", "2024-12"},         // a Monday already in the new one
        {at(2021, 1, 3), "2020-W53", "2021-01"},
        {at(1970, 1, 1), "1970-W01", "1970-01"},
    };
    for (const auto& c : cases) {
        const Board week = weekBoardOf(c.time), month = monthBoardOf(c.time);
        EXPECT_EQ(boardName(week), c.week) << c.time;
        EXPECT_EQ(boardName(month), c.month) << c.time;
        for (const Board& b : {week, month}) {
            EXPECT_EQ(parseBoard(boardName(b)), b);
            const TimeRange r = boardRange(b);
            EXPECT_LE(r.from, c.time);
            EXPECT_GT(r.to, c.time);
        }
        EXPECT_EQ(boardRange(week).to - boardRange(week).from, 7 * 86400);
        EXPECT_EQ((boardRange(week).from / 86400 % 7 + 7) % 7, 4);  // a Monday (day 0 was a Thursday)
    }
    EXPECT_EQ(boardName(previousBoard(*parseBoard("2027-W01"))), "2026-W53");
    EXPECT_EQ(boardName(previousBoard(*parseBoard("2027-01"))), "2026-12");
    for (const char* bad : {"2025-W53", "2026-W00", "2026-13", "2026-1", "26-12", "2026-W5x", "x", "2026-12-01"})
        EXPECT_FALSE(parseBoard(bad)) << bad;
    EXPECT_EQ(parseBoard(""), Board{});
}

using BoardStoreTest = StoreOnBackend;

TEST_P(BoardStoreTest, ProofDecidesWhichBoardsAScoreIsOn)
{
    const int64_t anna = member("anna"), bob = member("bob"), cem = member("cem");
    const int64_t t = at(2026, 12, 18);
    const int64_t a1 = score(anna, 900, t);
    const int64_t b1 = score(bob, 700, t + 10);
    const int64_t c1 = score(cem, 800, t + 20);
    const Board all{}, week = weekBoardOf(t), month = monthBoardOf(t);
    EXPECT_TRUE(store->boardPage(all, true, 0, 10).empty());  // nothing proven yet
    EXPECT_EQ(names(store->boardPage(all, false, 0, 10)),
              (std::vector<std::string>{"1.anna:900", "2.cem:800", "3.bob:700"}));
    store->setProof(b1, Proof::Proven);
    store->setProof(c1, Proof::Refused);
    store->setProof(a1, Proof::Proven);
    for (const Board& b : {all, week, month}) {
        EXPECT_EQ(names(store->boardPage(b, true, 0, 10)), (std::vector<std::string>{"1.anna:900", "2.bob:700"}));
        EXPECT_EQ(names(store->boardPage(b, false, 0, 10)), (std::vector<std::string>{"1.anna:900", "2.bob:700"}));
    }
    // A new unproven best counts with unproven scores only; the proven one still stands beside it.
    score(bob, 1000, t + 30);
    EXPECT_EQ(names(store->boardPage(all, false, 0, 10)), (std::vector<std::string>{"1.bob:1000", "2.anna:900"}));
    EXPECT_EQ(names(store->boardPage(all, true, 0, 10)), (std::vector<std::string>{"1.anna:900", "2.bob:700"}));
    EXPECT_TRUE(store->boardPage(weekBoardOf(t + 7 * 86400), false, 0, 10).empty());
}

TEST_P(BoardStoreTest, DisqualifiedRemovedAndClosedScoresLeaveTheBoards)
{
    const int64_t anna = member("anna"), bob = member("bob");
    const int64_t t = at(2026, 12, 18);
    const int64_t best = score(anna, 900, t);
    score(anna, 400, t + 5);
    score(bob, 700, t + 10);
    ASSERT_TRUE(store->setDisqualified(anna, t + 100));
    EXPECT_EQ(names(store->boardPage(Board{}, false, 0, 10)), (std::vector<std::string>{"1.bob:700"}));
    score(anna, 2000, t + 200);  // a disqualified member's new score does not rank either
    EXPECT_FALSE(store->placeOn(Board{}, false, anna));
    ASSERT_TRUE(store->setDisqualified(anna, std::nullopt));
    EXPECT_EQ(names(store->boardPage(Board{}, false, 0, 10)), (std::vector<std::string>{"1.anna:2000", "2.bob:700"}));
    EXPECT_EQ(store->removeScore(best), std::optional<int64_t>(anna));
    EXPECT_FALSE(store->removeScore(best));
    // The closing date: scores from then on are kept but not ranked, and a change rebuilds.
    store->setRankingEnd(t + 100);
    EXPECT_EQ(store->rankingEnd(), std::optional<int64_t>(t + 100));
    EXPECT_EQ(names(store->boardPage(Board{}, false, 0, 10)), (std::vector<std::string>{"1.bob:700", "2.anna:400"}));
    score(bob, 5000, t + 300);
    EXPECT_EQ(store->placeOn(Board{}, false, bob)->best, 700);
    store->setRankingEnd(std::nullopt);
    EXPECT_EQ(names(store->boardPage(Board{}, false, 0, 10)), (std::vector<std::string>{"1.bob:5000", "2.anna:2000"}));
    {
        auto c = store->pool().lease();
        c->exec("UPDATE members SET confirmed = 0 WHERE id = ?1", {bob});
    }
    store->setRankingEnd(t + 1000);  // any rebuild leaves an unconfirmed member out
    EXPECT_EQ(names(store->boardPage(Board{}, false, 0, 10)), (std::vector<std::string>{"1.anna:2000"}));
}

TEST_P(BoardStoreTest, PagesPlacesAndNeighboursAgreeWithTiesBrokenByTime)
{
    const int64_t t = at(2026, 12, 18);
    std::vector<int64_t> ids;
    // 30 members; pairs share a score, the earlier of each pair ranks first.
    for (int i = 0; i < 30; ++i) {
        ids.push_back(member("m" + std::to_string(i)));
        score(ids.back(), 1000 - (i / 2) * 10, t + (i % 2 == 0 ? 100 - i : 200 - i));
    }
    const auto first = store->boardPage(Board{}, false, 0, 12);
    const auto second = store->boardPage(Board{}, false, 12, 12);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(second.front().place, 13);
    EXPECT_EQ(store->boardPage(Board{}, false, 24, 12).size(), 6u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].memberId, ids[i]);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(store->placeOn(Board{}, false, ids[i])->place, int64_t(i + 1));
    const auto around = store->neighbours(Board{}, false, ids[14], 5);
    ASSERT_EQ(around.size(), 11u);
    EXPECT_EQ(around.front().place, 10);
    EXPECT_EQ(around[5].memberId, ids[14]);
    EXPECT_EQ(store->neighbours(Board{}, false, ids[1], 5).size(), 7u);    // one above, five below
    EXPECT_EQ(store->neighbours(Board{}, false, ids[29], 5).size(), 6u);   // five above
    EXPECT_TRUE(store->neighbours(Board{}, true, ids[0], 5).empty());      // not on the proven board
}

TEST_P(BoardStoreTest, DeepPagesAgreeWithTheWholeBoardThroughEveryChange)
{
    const int64_t t = at(2026, 12, 18);
    // Scores at the edges of the counts' spans of 256 points, with ties reached at different times.
    const int32_t values[] = {0, 1, 255, 256, 256, 257, 511, 512, 512, 600, 1000, 70000, 255, 1, 512, 40};
    std::vector<int64_t> ids, firsts;
    for (size_t i = 0; i < std::size(values); ++i) {
        ids.push_back(member("p" + std::to_string(i)));
        firsts.push_back(score(ids.back(), values[i], t + 1000 - static_cast<int64_t>(i) * 7));
    }
    // Every window of every board read through the counts is the same slice of the board read
    // from its top, places included, and so is each member's own place; no count is left at zero
    // or below.
    auto agree = [&](const char* after) {
        for (const Board& b : {Board{}, monthBoardOf(t), weekBoardOf(t)})
            for (bool proven : {false, true}) {
                const auto rows = store->boardPage(b, proven, 0, 1000);
                for (const StandingRow& r : rows)
                    EXPECT_EQ(store->placeOn(b, proven, r.memberId)->place, r.place) << after << ", " << r.nickname;
                const auto whole = names(rows);
                for (size_t k = 0; k <= whole.size() + 1; ++k) {
                    const auto window = names(store->boardPage(b, proven, k, 3));
                    const std::vector<std::string> expected(whole.begin() + std::min(k, whole.size()),
                                                            whole.begin() + std::min(k + 3, whole.size()));
                    EXPECT_EQ(window, expected) << after << ", " << boardName(b) << (proven ? " proven" : "") << " from " << k;
                }
            }
        auto c = store->pool().lease();
        EXPECT_EQ(c->exec("SELECT COUNT(*) FROM best_counts WHERE members <= 0").rows.at(0).integer(0), 0) << after;
    };
    agree("registrations");
    score(ids[0], 300, t + 2000);   // a new best, into another span
    score(ids[11], 5, t + 2001);    // below his best: nothing moves
    score(ids[5], 256, t + 2002);   // equal to his best, later: he keeps the first
    agree("new scores");
    store->setProof(firsts[3], Proof::Proven);
    store->setProof(firsts[4], Proof::Proven);
    store->setProof(firsts[7], Proof::Refused);
    agree("proofs");
    EXPECT_EQ(store->removeScore(firsts[10]), std::optional<int64_t>(ids[10]));
    agree("a removed score");
    ASSERT_TRUE(store->setDisqualified(ids[8], t + 3000));
    agree("a disqualification");
    ASSERT_TRUE(store->setDisqualified(ids[8], std::nullopt));
    agree("a reinstatement");
    ASSERT_TRUE(store->deleteMember(ids[2], "gone"));
    agree("a deleted member");
    store->setRankingEnd(t + 1000 - 5 * 7);
    agree("a closing date");
    store->setRankingEnd(std::nullopt);
    agree("no closing date");
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);
