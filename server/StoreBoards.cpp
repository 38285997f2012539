// The boards' best scores: kept up to date by each change to scores and members, so that a page
// of standings or a member's place is an index range of one board and never a scan of scores.
#include <map>
#include <tuple>

#include "server/Boards.h"
#include "server/Store.h"

namespace {
// Keeps one best_scores row per member for each board, period and proof setting, and answers
// standings from those rows. A rebuild recomputes the rows of one member or of everyone from the
// scores table, while addToBoards merges a single new score into them. Both follow the same rules:
// the member must be eligible, the score must be older than the stored ranking end, and a refused
// proof counts nowhere. Changes to the end, to a proof or to a member's standing go through a
// rebuild in the same write transaction. Pages and places share one order: higher score, then
// earlier time, then lower member id.
constexpr const char* kEligible = "m.confirmed = 1 AND m.disqualified_at IS NULL";

// Holds the same four columns as the conflict target in addToBoards, so one map entry becomes
// exactly one row. The defaulted comparison is what lets std::map use it as a key.
struct BoardKey {
    int64_t board, period, provenOnly, member;
    auto operator<=>(const BoardKey&) const = default;
};
// scoreId points back at the score that set the best, which lets winners read that game's details.
struct Best {
    int64_t best, reachedAt, scoreId;
};

// The boards a score counts on: all time, its month and its ISO week, with or without proof.
template <typename F>
void forEachBoard(int64_t at, Proof proof, F&& f)
{
    // A proven score reaches f six times, on three boards with both settings; any other score that
    // is not refused reaches it three times, with provenOnly 0.
    if (proof == Proof::Refused) return;
    const Board boards[] = {Board{}, monthBoardOf(at), weekBoardOf(at)};
    for (const Board& b : boards) {
        f(b, int64_t{0});
        if (proof == Proof::Proven) f(b, int64_t{1});
    }
}

StandingRow standingFrom(const DbRow& r, int64_t place)
{
    // Reads columns by position, so a query feeding it must select member id, nickname, best and
    // reached_at in that order.
    return StandingRow{place, r.integer(0), r.text(1), static_cast<int32_t>(r.integer(2)), r.integer(3)};
}

int64_t kindOf(const Board& b) { return static_cast<int64_t>(b.kind); }
int64_t flag(bool b) { return b ? 1 : 0; }
}  // namespace

std::optional<int64_t> Store::storedRankingEnd(DbConnection& c)
{
    const auto r = c.exec("SELECT value FROM server_meta WHERE name = 'ranking_end'");
    // A row with an empty value means the same as no row: setRankingEnd stores an empty string
    // when the end is lifted, and stoll would throw on it.
    if (r.rows.empty() || r.rows[0].text(0).empty()) return std::nullopt;
    return std::stoll(r.rows[0].text(0));
}

// Deletes before it inserts, so it belongs inside the caller's write transaction. A member who is
// not eligible yields no scores and simply ends up without rows.
void Store::rebuildBoards(DbConnection& c, std::optional<int64_t> memberId)
{
    // With no end stored, the largest integer lets the same created_at comparison pass every
    // earlier time. The bound is exclusive, as in addToBoards: a score made exactly at the end
    // does not count.
    const int64_t end = storedRankingEnd(c).value_or(INT64_MAX);
    // Two statements rather than one with an optional member, so that each has a plan of its own:
    // one member's scores through his index, everyone's in one pass.
    const std::string select = std::string("SELECT s.id, s.member_id, s.score, s.created_at, s.proof FROM scores s"
                                           " JOIN members m ON m.id = s.member_id WHERE s.created_at < ?1 AND ") +
                               kEligible;
    DbResult scores;
    if (memberId) {
        c.exec("DELETE FROM best_scores WHERE member_id = ?1", {*memberId});
        scores = c.exec(select + " AND s.member_id = ?2 ORDER BY s.created_at, s.id", {end, *memberId});
    } else {
        c.exec("DELETE FROM best_scores");
        scores = c.exec(select + " ORDER BY s.created_at, s.id", {end});
    }
    std::map<BoardKey, Best> best;
    for (const auto& row : scores.rows) {
        const int64_t id = row.integer(0), member = row.integer(1), score = row.integer(2), at = row.integer(3);
        forEachBoard(at, static_cast<Proof>(row.integer(4)), [&](const Board& b, int64_t provenOnly) {
            // In time order, so a later equal score never replaces the first one to reach it.
            auto [it, fresh] = best.try_emplace(BoardKey{static_cast<int64_t>(b.kind), b.period, provenOnly, member},
                                                Best{score, at, id});
            if (!fresh && score > it->second.best) it->second = Best{score, at, id};
        });
    }
    // Many rows to a statement: a rebuild of every member is one pass, not a round trip per row.
    constexpr size_t kRowsPerStatement = 200;
    std::vector<DbValue> values;
    std::string sql;
    auto flush = [&] {
        // An INSERT without any values would be invalid SQL. This happens when no score counts,
        // and on the last call when the row count is a multiple of 200.
        if (values.empty()) return;
        c.exec("INSERT INTO best_scores (board, period, proven_only, member_id, best, reached_at, score_id) VALUES " +
                   sql,
               values);
        values.clear();
        sql.clear();
    };
    for (const auto& [k, v] : best) {
        // Taken before this row's values are added, so its placeholders continue the numbering:
        // the first row gets ?1 to ?7, the second, with n = 7, gets ?8 to ?14.
        const size_t n = values.size();
        if (!sql.empty()) sql += ", ";
        sql += "(";
        for (size_t i = 1; i <= 7; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(n + i);
        sql += ")";
        // The order must match the column list in flush, since the values are bound by number
        // alone.
        for (int64_t x : {k.board, k.period, k.provenOnly, k.member, v.best, v.reachedAt, v.scoreId}) values.emplace_back(x);
        // Seven values to a row, so it flushes at 1400 values; 450 rows go out as 200, 200 and 50.
        if (values.size() >= kRowsPerStatement * 7) flush();
    }
    // Writes the remainder that never filled a whole statement.
    flush();
}

void Store::addToBoards(DbConnection& c, int64_t scoreId, const ScoreRecord& s)
{
    const auto end = storedRankingEnd(c);
    if (end && s.createdAt >= *end) return;
    // kEligible names its columns through the alias m, so a query using it must give members that
    // alias.
    if (c.exec(std::string("SELECT 1 FROM members m WHERE m.id = ?1 AND ") + kEligible, {s.memberId}).rows.empty())
        return;
    forEachBoard(s.createdAt, s.proof, [&](const Board& b, int64_t provenOnly) {
        // The strict comparison in the WHERE keeps the stored row on a tie: with 500 stored,
        // another 500 changes nothing, while 501 replaces best, time and score id together.
        c.exec("INSERT INTO best_scores (board, period, proven_only, member_id, best, reached_at, score_id)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
               " ON CONFLICT (board, period, proven_only, member_id) DO UPDATE SET best = excluded.best,"
               " reached_at = excluded.reached_at, score_id = excluded.score_id WHERE excluded.best > best_scores.best",
               {kindOf(b), b.period, provenOnly, s.memberId, int64_t{s.score}, s.createdAt, scoreId});
    });
}

void Store::setRankingEnd(std::optional<int64_t> end)
{
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // An unchanged end skips the rebuild of every board.
        if (storedRankingEnd(c) == end) return;
        c.exec("DELETE FROM server_meta WHERE name = 'ranking_end'");
        c.exec("INSERT INTO server_meta (name, value) VALUES ('ranking_end', ?1)",
               {end ? std::to_string(*end) : std::string()});
        rebuildBoards(c, std::nullopt);
    });
}

void Store::rebuildAllBoards()
{
    inWriteTransaction(pool_, [&](DbConnection& c) { rebuildBoards(c, std::nullopt); });
}

std::optional<int64_t> Store::rankingEnd()
{
    auto c = pool_.lease();
    return storedRankingEnd(*c);
}

void Store::setProof(int64_t scoreId, Proof proof)
{
    inWriteTransaction(pool_, [&](DbConnection& c) {
        auto r = c.exec("UPDATE scores SET proof = ?1 WHERE id = ?2 RETURNING member_id",
                        {static_cast<int64_t>(proof), scoreId});
        // One changed proof can move several rows: if a best of 900 is refused, the member's 700
        // must take its place, and only a rebuild finds it. An unknown score id returns no row and
        // changes nothing.
        if (!r.rows.empty()) rebuildBoards(c, r.rows[0].integer(0));
    });
}

std::vector<StandingRow> Store::boardPage(const Board& board, bool provenOnly, size_t offset, size_t limit)
{
    auto c = pool_.lease();
    // The page's first row is among the members of one best score, found in the counts: the span
    // of 256 points it falls in, then the score in that span. Only that score's earlier members
    // are skipped in the ranked index; only the page is joined. One statement, so one snapshot.
    static const std::string deep =
        "WITH spans AS (SELECT bucket, members, SUM(members) OVER (ORDER BY bucket DESC) AS upto FROM best_counts"
        "  WHERE board = ?1 AND period = ?2 AND proven_only = ?3 AND bits = 8),"
        " span AS (SELECT bucket, upto - members AS above FROM spans WHERE upto > ?5 ORDER BY bucket DESC LIMIT 1),"
        " scores AS (SELECT f.bucket AS best, f.members, span.above + SUM(f.members) OVER (ORDER BY f.bucket DESC) AS upto"
        "  FROM span JOIN best_counts f ON f.board = ?1 AND f.period = ?2 AND f.proven_only = ?3 AND f.bits = 0"
        "  AND f.bucket BETWEEN span.bucket * 256 AND span.bucket * 256 + 255),"
        " first AS (SELECT best, ?5 - (upto - members) AS skip FROM scores WHERE upto > ?5 ORDER BY best DESC LIMIT 1)"
        " SELECT b.member_id, m.nickname, b.best, b.reached_at FROM"
        " (SELECT member_id, best, reached_at FROM best_scores"
        "  WHERE board = ?1 AND period = ?2 AND proven_only = ?3 AND best <= (SELECT best FROM first)"
        "  ORDER BY best DESC, reached_at, member_id LIMIT ?4 OFFSET COALESCE((SELECT skip FROM first), 0)) b"
        " JOIN members m ON m.id = b.member_id ORDER BY b.best DESC, b.reached_at, b.member_id";
    static const std::string top =
        "SELECT b.member_id, m.nickname, b.best, b.reached_at FROM"
        " (SELECT member_id, best, reached_at FROM best_scores"
        "  WHERE board = ?1 AND period = ?2 AND proven_only = ?3"
        "  ORDER BY best DESC, reached_at, member_id LIMIT ?4 OFFSET ?5) b"
        " JOIN members m ON m.id = b.member_id ORDER BY b.best DESC, b.reached_at, b.member_id";
    const auto r = c->exec(offset == 0 ? top : deep, {kindOf(board), board.period, flag(provenOnly),
                                                      static_cast<int64_t>(limit), static_cast<int64_t>(offset)});
    std::vector<StandingRow> rows;
    rows.reserve(r.rows.size());
    for (const auto& row : r.rows) rows.push_back(standingFrom(row, static_cast<int64_t>(offset + rows.size() + 1)));
    return rows;
}

std::optional<StandingRow> Store::placeOn(const Board& board, bool provenOnly, int64_t memberId)
{
    auto c = pool_.lease();
    const auto mine = c->exec("SELECT b.member_id, m.nickname, b.best, b.reached_at FROM best_scores b"
                              " JOIN members m ON m.id = b.member_id"
                              " WHERE b.board = ?1 AND b.period = ?2 AND b.proven_only = ?3 AND b.member_id = ?4",
                              {kindOf(board), board.period, flag(provenOnly), memberId});
    if (mine.rows.empty()) return std::nullopt;
    StandingRow row = standingFrom(mine.rows[0], 0);
    // Those with a higher score from the counts (the spans above his, then the scores above his in
    // his span), and those with the same score who were first from the ranked index.
    const int64_t span = int64_t{row.best} >> 8;
    const auto ahead = c->exec("SELECT (SELECT COALESCE(SUM(members), 0) FROM best_counts WHERE board = ?1 AND period = ?2"
                               "  AND proven_only = ?3 AND bits = 8 AND bucket > ?7)"
                               " + (SELECT COALESCE(SUM(members), 0) FROM best_counts WHERE board = ?1 AND period = ?2"
                               "  AND proven_only = ?3 AND bits = 0 AND bucket > ?4 AND bucket <= ?8)"
                               " + (SELECT COUNT(*) FROM best_scores WHERE board = ?1 AND period = ?2"
                               "  AND proven_only = ?3 AND best = ?4 AND (reached_at, member_id) < (?5, ?6))",
                               {kindOf(board), board.period, flag(provenOnly), int64_t{row.best}, row.reachedAt,
                                memberId, span, span * 256 + 255});
    row.place = ahead.rows.at(0).integer(0) + 1;
    return row;
}

std::vector<StandingRow> Store::neighbours(const Board& board, bool provenOnly, int64_t memberId, size_t around)
{
    const auto mine = placeOn(board, provenOnly, memberId);
    if (!mine) return {};
    // Turns a place counted from 1 into an offset counted from 0, stopping at the top. Place 10
    // with around 3 gives offset 6 and limit 7, places 7 to 13; place 2 gives offset 0 and limit
    // 5, places 1 to 5.
    const size_t first = static_cast<size_t>(mine->place) > around ? static_cast<size_t>(mine->place) - around - 1 : 0;
    return boardPage(board, provenOnly, first, static_cast<size_t>(mine->place) - first + around);
}
