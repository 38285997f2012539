// The store's operator queries: disqualifying, removing, deleting and exporting members and
// scores, the winners of a board and the audit of all of it.
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cctype>

#include "server/Boards.h"
#include "server/Passwords.h"
#include "server/Store.h"

namespace {
// Where a text contains another: SQLite's instr and PostgreSQL's strpos take no wildcards, so an
// address with '_' or '%' finds only itself.
std::string containsSql(Dialect d, const char* haystack, const char* needle)
{
    // Both functions give a position counted from 1, or 0 when nothing is found, hence the
    // comparison. For SQLite, "subject" and "?1" become instr(subject, ?1) > 0. The arguments are
    // pasted in as SQL, so pass column names and placeholders, not values.
    return std::string(d == Dialect::Sqlite ? "instr(" : "strpos(") + haystack + ", " + needle + ") > 0";
}

// Names are matched to columns by position, so a change to a SELECT list needs the same change in
// its list of names. Values other than NULL go through text(), so numbers become JSON strings too.
nlohmann::json rowsAsJson(const DbResult& r, std::initializer_list<const char*> names)
{
    // Starting from an explicit array makes an empty result [] instead of null.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& row : r.rows) {
        nlohmann::json o = nlohmann::json::object();
        size_t i = 0;
        for (const char* name : names) {
            if (row.isNull(i)) o[name] = nullptr;
            else o[name] = row.text(i);
            ++i;
        }
        out.push_back(std::move(o));
    }
    return out;
}
}  // namespace

// An empty since lifts the disqualification by storing NULL. The boards are rebuilt in the same
// transaction, so the flag and the boards change together. Returns false, with nothing rebuilt,
// when there is no such member.
bool Store::setDisqualified(int64_t memberId, std::optional<int64_t> since)
{
    bool found = false;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        const DbValue at = since ? DbValue{*since} : DbValue{nullptr};
        found = c.exec("UPDATE members SET disqualified_at = ?1 WHERE id = ?2", {at, memberId}).changes == 1;
        if (found) rebuildBoards(c, memberId);
    });
    return found;
}

// An empty result means either that the member isn't disqualified or that he doesn't exist;
// callers can't tell the two apart here.
std::optional<int64_t> Store::disqualifiedSince(int64_t memberId)
{
    auto c = pool_.lease();
    const auto r = c->exec("SELECT disqualified_at FROM members WHERE id = ?1", {memberId});
    if (r.rows.empty() || r.rows[0].isNull(0)) return std::nullopt;
    return r.rows[0].integer(0);
}

// Returns the member who owned the score, or nothing if the id is unknown.
std::optional<int64_t> Store::removeScore(int64_t scoreId)
{
    std::optional<int64_t> member;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // Clears the result at the start of the body, so it reflects this run alone.
        member.reset();
        // RETURNING yields the owner from the delete itself, since the row can't be asked
        // afterwards. The rebuild then runs on the same connection and no longer finds the score.
        const auto r = c.exec("DELETE FROM scores WHERE id = ?1 RETURNING member_id", {scoreId});
        if (r.rows.empty()) return;
        member = r.rows[0].integer(0);
        rebuildBoards(c, *member);
    });
    return member;
}

// Accepts capital and small hex digits alike, but addressHash uses the characters themselves as
// key bytes, so the same key written in the other case gives different hashes.
bool Store::isAddressKey(std::string_view key)
{
    if (key.size() != 64) return false;
    for (char ch : key)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

// Hashes the address exactly as given, so bring it to one spelling first or the same mailbox gets
// two hashes. Hashes can be compared only if made with the same key: replacing the key means that
// entries already on the do-not-mail list no longer match.
std::string Store::addressHash(const std::string& email, const std::string& configuredKey)
{
    std::string key = configuredKey;
    if (key.empty()) {
        auto c = pool_.lease();
        // Inserts a fresh token only if no key is stored, then reads back whatever is there. When
        // two callers race, one insert wins and both end up with the same key.
        c->exec("INSERT INTO server_meta (name, value) VALUES ('address_key', ?1) ON CONFLICT (name) DO NOTHING",
                {randomToken()});
        key = c->exec("SELECT value FROM server_meta WHERE name = 'address_key'").rows.at(0).text(0);
    }
    // The key's 64 hex digits are its 64 bytes, the most BLAKE2b takes.
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(email.data()), email.size(),
                       reinterpret_cast<const unsigned char*>(key.data()), key.size());
    static const char hex[] = "0123456789abcdef";
    std::string text = "blake2b:";
    // Each byte becomes two digits, high half first: 0xAF gives 10 and 15, so "af". The 32 bytes
    // make 64 digits after the prefix.
    for (unsigned char b : out) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// Removes the member and what hangs on him in one transaction, and returns false if he doesn't
// exist. The order matters: the email is read first because later steps search by it, and proofs
// are reached through scores, so they are changed before the scores go.
bool Store::deleteMember(int64_t memberId, const std::string& addressHash)
{
    bool found = false;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        const auto m = c.exec("SELECT email FROM members WHERE id = ?1", {memberId});
        found = !m.rows.empty();
        if (!found) return;
        const std::string email = m.rows[0].text(0);
        const Dialect d = c.dialect();
        // A proven game's digest stays, so that his games prove nothing again; the recording,
        // which names him, goes.
        c.exec("UPDATE proofs SET recording = '' WHERE score_id IN (SELECT id FROM scores WHERE member_id = ?1)",
               {memberId});
        // best_scores goes before scores because its rows point to them by score_id. The table
        // names are fixed literals, which is why they can be joined into the statement.
        for (const char* table : {"best_scores", "scores", "sessions", "signin_codes", "password_resets", "address_links"})
            c.exec(std::string("DELETE FROM ") + table + " WHERE member_id = ?1", {memberId});
        c.exec("DELETE FROM game_sends WHERE sender = ?1 OR recipient = ?1", {email});
        // Besides mails to the member, this drops mails to others that mention his address in the
        // subject or body, such as a notice that quotes it.
        c.exec("DELETE FROM outbox WHERE recipient = ?1 OR " + containsSql(d, "subject", "?1") + " OR " +
                   containsSql(d, "body", "?1"),
               {email});
        c.exec("DELETE FROM outbox WHERE link_member = ?1", {memberId});  // a link to an address he was changing to
        // The audit rows are kept, with the hash in place of the address. Matching on subject as
        // well catches entries that carry his address but no member id.
        c.exec("UPDATE audit SET subject = ?1 WHERE member_id = ?2 OR subject = ?3", {addressHash, memberId, email});
        c.exec("DELETE FROM members WHERE id = ?1", {memberId});
    });
    return found;
}

// Collects the member's stored data as one indented JSON text, or returns nothing for an unknown
// id. Sessions and password resets are listed by their times and state only, without their tokens.
std::optional<std::string> Store::exportMember(int64_t memberId)
{
    auto c = pool_.lease();
    const auto m = c->exec("SELECT id, email, nickname, created_at, confirmed, disqualified_at, nickname_changed_at"
                           " FROM members WHERE id = ?1",
                           {memberId});
    if (m.rows.empty()) return std::nullopt;
    // game_sends and outbox are keyed by address and not by member id, so their queries below need
    // the email.
    const std::string email = m.rows[0].text(1);
    nlohmann::json out;
    // The query is by id and gives one row, so [0] takes the object out of the array.
    out["member"] = rowsAsJson(m, {"number", "email", "nickname", "created_at", "confirmed", "disqualified_at",
                                   "nickname_changed_at"})[0];
    // The password is kept only as a one-way hash; that there is one is all it tells.
    out["member"]["password"] = "stored as an Argon2id hash";
    out["scores"] = rowsAsJson(c->exec("SELECT id, score, created_at, computer_id, system, play_ms, total_play_ms,"
                                       " speed, checksum, file_size, proof FROM scores WHERE member_id = ?1 ORDER BY id",
                                       {memberId}),
                               {"id", "score", "created_at", "computer_id", "system", "play_ms", "total_play_ms",
                                "speed", "checksum", "file_size", "proof"});
    out["sessions"] = rowsAsJson(c->exec("SELECT expires_at FROM sessions WHERE member_id = ?1 ORDER BY expires_at",
                                         {memberId}),
                                 {"expires_at"});
    out["password_resets"] = rowsAsJson(c->exec("SELECT expires_at, used FROM password_resets WHERE member_id = ?1"
                                                " ORDER BY expires_at",
                                                {memberId}),
                                        {"expires_at", "used"});
    out["address_links"] = rowsAsJson(c->exec("SELECT email, expires_at FROM address_links WHERE member_id = ?1"
                                              " ORDER BY expires_at",
                                              {memberId}),
                                      {"email", "expires_at"});
    out["games_sent"] = rowsAsJson(c->exec("SELECT recipient, day, created_at FROM game_sends WHERE sender = ?1"
                                           " ORDER BY created_at",
                                           {email}),
                                   {"recipient", "day", "created_at"});
    out["mails"] = rowsAsJson(c->exec("SELECT kind, subject, body, created_at, sent_at FROM outbox WHERE recipient = ?1"
                                      " ORDER BY id",
                                      {email}),
                              {"kind", "subject", "body", "created_at", "sent_at"});
    out["audit"] = rowsAsJson(c->exec("SELECT at, action, detail, reason FROM audit WHERE member_id = ?1 ORDER BY id",
                                      {memberId}),
                              {"at", "action", "detail", "reason"});
    // dump throws if a string isn't valid UTF-8.
    return out.dump(2);
}

// Takes the ranking from boardPage and adds to each place the email and the details of the score
// behind it, in the same order.
std::vector<Store::WinnerRow> Store::winners(const Board& board, bool provenOnly, size_t limit)
{
    const auto page = boardPage(board, provenOnly, 0, limit);
    std::vector<WinnerRow> out;
    // The connection is leased only after boardPage has returned, so this method doesn't hold one
    // while that call runs.
    auto c = pool_.lease();
    for (const auto& s : page) {
        const auto r = c->exec("SELECT m.email, sc.computer_id, sc.proof, sc.play_ms, sc.total_play_ms"
                               " FROM best_scores b JOIN members m ON m.id = b.member_id"
                               " JOIN scores sc ON sc.id = b.score_id"
                               " WHERE b.board = ?1 AND b.period = ?2 AND b.proven_only = ?3 AND b.member_id = ?4",
                               {static_cast<int64_t>(board.kind), board.period, int64_t{provenOnly ? 1 : 0}, s.memberId});
        // The page and this lookup are separate reads. A member whose row has gone in between is
        // left out, so the result can be shorter than the page.
        if (r.rows.empty()) continue;
        const auto& row = r.rows[0];
        out.push_back(WinnerRow{s, row.text(0), row.text(1), static_cast<Proof>(row.integer(2)),
                                static_cast<int32_t>(row.integer(3)), static_cast<int32_t>(row.integer(4))});
    }
    return out;
}

// Includes a best score equal to minScore. The order is by member id, not by rank.
std::vector<int64_t> Store::boardMembers(const Board& board, bool provenOnly, int64_t minScore)
{
    auto c = pool_.lease();
    const auto r = c->exec("SELECT member_id FROM best_scores WHERE board = ?1 AND period = ?2 AND proven_only = ?3"
                           " AND best >= ?4 ORDER BY member_id",
                           {static_cast<int64_t>(board.kind), board.period, int64_t{provenOnly ? 1 : 0}, minScore});
    std::vector<int64_t> out;
    out.reserve(r.rows.size());
    for (const auto& row : r.rows) out.push_back(row.integer(0));
    return out;
}

// Writes on its own leased connection, so the entry isn't part of a transaction the caller may
// have open. A missing memberId is stored as NULL, which audit() turns back into an empty
// optional.
void Store::addAudit(const AuditEntry& e)
{
    auto c = pool_.lease();
    c->exec("INSERT INTO audit (at, action, member_id, subject, detail, reason) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {e.at, e.action, e.memberId ? DbValue{*e.memberId} : DbValue{nullptr}, e.subject, e.detail, e.reason});
}

// Returns the entries by ascending id. The fields are filled by column position, so keep the
// SELECT list and the initializer in step.
std::vector<Store::AuditEntry> Store::audit()
{
    auto c = pool_.lease();
    const auto r = c->exec("SELECT id, at, action, member_id, subject, detail, reason FROM audit ORDER BY id");
    std::vector<AuditEntry> out;
    for (const auto& row : r.rows)
        out.push_back(AuditEntry{row.integer(0), row.integer(1), row.text(2),
                                 row.isNull(3) ? std::nullopt : std::optional<int64_t>(row.integer(3)), row.text(4),
                                 row.text(5), row.text(6)});
    return out;
}
