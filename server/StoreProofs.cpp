// The store's side of proofs: the scores a recording may prove, the digests of proven games, the
// answers to posted recordings, and the recordings offered for download.
#include "server/Store.h"

#include "server/Boards.h"

// Keeps each score's proof state in step with the stored recordings and with the boards.
// unprovenScores lists the scores a recording could belong to, and addProof or refuseProof then
// settles one of them, calling rebuildBoards for its member inside the same write transaction.
// Proven is final here: refuseProof passes over such a score and unprovenScores does not offer it.
// replayAnswer and keepReplayAnswer remember the answer to a posted body under its hash, while
// topProvenGames and proofsOf only read for display.
std::vector<Store::ProofCandidate> Store::unprovenScores(int64_t memberId, int32_t score)
{
    auto c = pool_.lease();
    // Refused scores are listed too, since only Proven is left out, so a later recording can still
    // prove one. Several equal scores come newest first, 20 at most.
    const auto r = c->exec("SELECT id, play_ms FROM scores WHERE member_id = ?1 AND score = ?2 AND proof <> ?3"
                           " ORDER BY id DESC LIMIT 20",
                           {memberId, int64_t{score}, static_cast<int64_t>(Proof::Proven)});
    std::vector<ProofCandidate> out;
    for (const DbRow& row : r.rows) out.push_back({row.integer(0), static_cast<int32_t>(row.integer(1))});
    return out;
}

// Returns false and writes nothing when the digest is already stored, so one digest proves one
// score only, even when it arrives again for another score.
bool Store::addProof(int64_t scoreId, const std::string& digest, const std::string& recordingHex, uint32_t frames,
                     int64_t now)
{
    bool added = false;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        const auto known = c.exec("SELECT 1 FROM proofs WHERE digest = ?1", {digest});
        // Leaves before the first write, with `added` still false. Lookup and insert share one
        // transaction, so the answer cannot go stale in between.
        if (!known.rows.empty()) return;
        c.exec("INSERT INTO proofs (digest, score_id, recording, frames, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
               {digest, scoreId, recordingHex, int64_t{frames}, now});
        // Clears the note as well, so a score that was refused first and proven later does not
        // keep the old reason. RETURNING names the member whose boards need rebuilding without a
        // second query.
        auto r = c.exec("UPDATE scores SET proof = ?1, proof_note = '' WHERE id = ?2 RETURNING member_id",
                        {static_cast<int64_t>(Proof::Proven), scoreId});
        if (!r.rows.empty()) rebuildBoards(c, r.rows[0].integer(0));
        added = true;
    });
    return added;
}

void Store::refuseProof(int64_t scoreId, const std::string& reason)
{
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // The last condition protects a proven score from a refusal that comes later, for example
        // when another recording for the same score fails.
        auto r = c.exec("UPDATE scores SET proof = ?1, proof_note = ?2 WHERE id = ?3 AND proof <> ?4 RETURNING member_id",
                        {static_cast<int64_t>(Proof::Refused), reason, scoreId, static_cast<int64_t>(Proof::Proven)});
        // No row comes back when the score does not exist or is already proven; nothing changed
        // then, so the boards are left alone.
        if (!r.rows.empty()) rebuildBoards(c, r.rows[0].integer(0));
    });
}

// nullopt means that this body has no stored answer yet, which differs from a stored answer that
// is empty.
std::optional<std::string> Store::replayAnswer(const std::string& bodyHash)
{
    auto c = pool_.lease();
    const auto r = c->exec("SELECT answer FROM replay_posts WHERE body_hash = ?1", {bodyHash});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0].text(0);
}

void Store::keepReplayAnswer(const std::string& bodyHash, const std::string& answer, int64_t now)
{
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // The first answer stays: when the same body is kept twice, the second insert does
        // nothing, and replayAnswer goes on returning the earlier text.
        c.exec("INSERT INTO replay_posts (body_hash, answer, created_at) VALUES (?1, ?2, ?3)"
               " ON CONFLICT (body_hash) DO NOTHING",
               {bodyHash, answer, now});
    });
}

std::vector<Store::ProvenGame> Store::topProvenGames(size_t limit)
{
    std::vector<ProvenGame> out;
    // The query below must name the same board, Board{} with proven_only = 1, or the recordings
    // would not belong to these places.
    const std::vector<StandingRow> top = boardPage(Board{}, true, 0, limit);
    auto c = pool_.lease();
    for (const StandingRow& row : top) {
        const auto r = c->exec("SELECT p.recording, s.score FROM best_scores b JOIN proofs p ON p.score_id = b.score_id"
                               " JOIN scores s ON s.id = b.score_id"
                               " WHERE b.board = ?1 AND b.period = ?2 AND b.proven_only = 1 AND b.member_id = ?3",
                               {static_cast<int64_t>(Board{}.kind), Board{}.period, row.memberId});
        // The board page and this lookup are separate reads, so a row may have no recording by
        // now. It is skipped, and since `place` comes from the board, the list can then go from
        // place 2 to place 4.
        if (r.rows.empty()) continue;
        out.push_back({row.place, row.nickname, static_cast<int32_t>(r.rows[0].integer(1)), r.rows[0].text(0)});
    }
    return out;
}

std::vector<Store::ScoreProof> Store::proofsOf(int64_t memberId, size_t limit)
{
    auto c = pool_.lease();
    // Best first, and among equal scores the older one first. Scores in every proof state are
    // included, so the caller can show the state beside each.
    const auto r = c->exec("SELECT score, created_at, proof FROM scores WHERE member_id = ?1"
                           " ORDER BY score DESC, created_at LIMIT ?2",
                           {memberId, static_cast<int64_t>(limit)});
    std::vector<ScoreProof> out;
    for (const DbRow& row : r.rows)
        out.push_back({static_cast<int32_t>(row.integer(0)), row.integer(1), static_cast<Proof>(row.integer(2))});
    return out;
}
