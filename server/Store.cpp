// The schema, its migrations and every query of the server, each with its values as parameters.
// SQL here never contains a literal '?': placeholders are ?N in both dialects.
#include "server/Store.h"

#include <ctime>
#include <string_view>


namespace {
// The SQLite triggers' steps that count a best score in (NEW) or out (OLD) of its two buckets, as
// literal pieces so that each trigger's statement stays one constant.
#define KR_COUNT_NEW_BEST \
        " INSERT INTO best_counts VALUES (NEW.board, NEW.period, NEW.proven_only, 0, NEW.best, 1)" \
        "  ON CONFLICT (board, period, proven_only, bits, bucket) DO UPDATE SET members = members + 1;" \
        " INSERT INTO best_counts VALUES (NEW.board, NEW.period, NEW.proven_only, 8, NEW.best >> 8, 1)" \
        "  ON CONFLICT (board, period, proven_only, bits, bucket) DO UPDATE SET members = members + 1;"
#define KR_UNCOUNT_OLD_BEST \
        " UPDATE best_counts SET members = members - 1 WHERE board = OLD.board AND period = OLD.period" \
        "  AND proven_only = OLD.proven_only AND bits = 0 AND bucket = OLD.best;" \
        " UPDATE best_counts SET members = members - 1 WHERE board = OLD.board AND period = OLD.period" \
        "  AND proven_only = OLD.proven_only AND bits = 8 AND bucket = OLD.best >> 8;" \
        " DELETE FROM best_counts WHERE board = OLD.board AND period = OLD.period AND proven_only = OLD.proven_only" \
        "  AND bits = 0 AND bucket = OLD.best AND members = 0;" \
        " DELETE FROM best_counts WHERE board = OLD.board AND period = OLD.period AND proven_only = OLD.proven_only" \
        "  AND bits = 8 AND bucket = OLD.best >> 8 AND members = 0;"

// Each migration is applied once, in order, inside the transaction that records it. {id} and
// {int} stand for the dialect's auto-numbered key and its 64-bit integer.
const std::vector<std::vector<std::string_view>> kMigrations = {
    {
        "CREATE TABLE members ("
        " id {id},"
        " email TEXT NOT NULL UNIQUE,"
        " nickname TEXT NOT NULL UNIQUE,"
        " password_hash TEXT NOT NULL,"
        " created_at {int} NOT NULL)",
        "CREATE TABLE scores ("
        " id {id},"
        " member_id {int} NOT NULL REFERENCES members(id),"
        " score {int} NOT NULL,"
        " computer_id TEXT NOT NULL,"
        " system TEXT NOT NULL,"
        " play_ms {int} NOT NULL,"
        " total_play_ms {int} NOT NULL,"
        " speed {int} NOT NULL,"
        " checksum {int} NOT NULL,"
        " file_size {int} NOT NULL,"
        " created_at {int} NOT NULL)",
        "CREATE INDEX scores_by_member ON scores(member_id, score)",
        "CREATE INDEX scores_by_time ON scores(created_at)",
        "CREATE TABLE sessions ("
        " token_hash TEXT PRIMARY KEY,"
        " member_id {int} NOT NULL REFERENCES members(id),"
        " expires_at {int} NOT NULL)",
        "CREATE TABLE password_resets ("
        " token_hash TEXT PRIMARY KEY,"
        " member_id {int} NOT NULL REFERENCES members(id),"
        " expires_at {int} NOT NULL,"
        " used {int} NOT NULL DEFAULT 0)",
        "CREATE TABLE outbox ("
        " id {id},"
        " kind TEXT NOT NULL,"
        " recipient TEXT NOT NULL,"
        " subject TEXT NOT NULL,"
        " body TEXT NOT NULL,"
        " created_at {int} NOT NULL,"
        " next_attempt_at {int} NOT NULL,"
        " attempts {int} NOT NULL DEFAULT 0,"
        " last_error TEXT,"
        " sent_at {int})",
        "CREATE INDEX outbox_pending ON outbox(sent_at, next_attempt_at)",
        "CREATE TABLE game_sends ("
        " sender TEXT NOT NULL,"
        " recipient TEXT NOT NULL,"
        " day {int} NOT NULL,"
        " created_at {int} NOT NULL,"
        " PRIMARY KEY (sender, recipient, day))",
    },
    {
        // Nicknames are compared in their folded and skeleton forms (see Nickname.h); the forms are
        // filled in by migrate() and made again when the Unicode tables change.
        "ALTER TABLE members ADD COLUMN nickname_key TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE members ADD COLUMN nickname_skeleton TEXT NOT NULL DEFAULT ''",
        "CREATE INDEX members_by_nickname_key ON members(nickname_key)",
        "CREATE INDEX members_by_nickname_skeleton ON members(nickname_skeleton)",
        "CREATE TABLE server_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    },
    {
        // The competition: confirmed and disqualified members, the proof of a score, the boards'
        // best scores and the operators' audit.
        "ALTER TABLE members ADD COLUMN confirmed {int} NOT NULL DEFAULT 1",
        "ALTER TABLE members ADD COLUMN disqualified_at {int}",
        "ALTER TABLE scores ADD COLUMN proof {int} NOT NULL DEFAULT 0",
        "CREATE TABLE best_scores ("
        " board {int} NOT NULL,"
        " period {int} NOT NULL,"
        " proven_only {int} NOT NULL,"
        " member_id {int} NOT NULL REFERENCES members(id),"
        " best {int} NOT NULL,"
        " reached_at {int} NOT NULL,"
        " score_id {int} NOT NULL,"
        " PRIMARY KEY (board, period, proven_only, member_id))",
        "CREATE INDEX best_scores_ranked ON best_scores(board, period, proven_only, best DESC, reached_at, member_id)",
        "CREATE INDEX best_scores_by_member ON best_scores(member_id)",
        "CREATE TABLE audit ("
        " id {id},"
        " at {int} NOT NULL,"
        " action TEXT NOT NULL,"
        " member_id {int},"
        " subject TEXT NOT NULL,"
        " detail TEXT NOT NULL,"
        " reason TEXT NOT NULL)",
        "CREATE INDEX audit_by_member ON audit(member_id)",
    },
    {
        // PostgreSQL would otherwise take a board's three key columns as independent and read a
        // deep page through a bitmap and a sort instead of the ranked index.
        "{postgres}CREATE STATISTICS best_scores_boards (dependencies, mcv) ON board, period, proven_only"
        " FROM best_scores",
    },
    {
        // Proofs: the digest of each proven game's replayed play (a game proves one score only),
        // its recording for download, why a score's last recording was refused, and the answers
        // to recordings already posted (a body posted again is answered as the first time).
        "CREATE TABLE proofs ("
        " digest TEXT PRIMARY KEY,"
        " score_id {int} NOT NULL,"
        " recording TEXT NOT NULL,"
        " frames {int} NOT NULL,"
        " created_at {int} NOT NULL)",
        "CREATE INDEX proofs_by_score ON proofs(score_id)",
        "ALTER TABLE scores ADD COLUMN proof_note TEXT NOT NULL DEFAULT ''",
        "CREATE TABLE replay_posts ("
        " body_hash TEXT PRIMARY KEY,"
        " answer TEXT NOT NULL,"
        " created_at {int} NOT NULL)",
    },
    {
        // Limits that hold across the processes of one database: request buckets per client
        // (milli-tokens) and wrong passwords per account and client (the key is a hash of both).
        "CREATE TABLE rate_buckets (key TEXT PRIMARY KEY, tokens {int} NOT NULL, at {int} NOT NULL,"
        " allowed {int} NOT NULL)",
        "CREATE INDEX rate_buckets_by_age ON rate_buckets(at)",
        "CREATE TABLE password_failures (key TEXT PRIMARY KEY, failures {int} NOT NULL, last_at {int} NOT NULL)",
        "CREATE INDEX password_failures_by_age ON password_failures(last_at)",
    },
    {
        // One-time sign-in codes the game asks for, so that the member page's address it opens
        // carries no password.
        "CREATE TABLE signin_codes ("
        " code_hash TEXT PRIMARY KEY,"
        " member_id {int} NOT NULL REFERENCES members(id),"
        " expires_at {int} NOT NULL)",
    },
    {
        // Mail without live tokens: a link is made when its mail is sent, for the member named
        // here. The do-not-mail list keeps hashes of addresses, not the addresses.
        "ALTER TABLE outbox ADD COLUMN link_member {int}",
        "CREATE INDEX outbox_by_time ON outbox(created_at)",
        "CREATE INDEX outbox_by_link_member ON outbox(link_member)",
        "CREATE INDEX sessions_by_member ON sessions(member_id)",
        "CREATE INDEX password_resets_by_member ON password_resets(member_id)",
        "CREATE INDEX game_sends_by_recipient ON game_sends(recipient, day)",
        "CREATE INDEX game_sends_by_time ON game_sends(created_at)",
        "CREATE TABLE do_not_mail (address_hash TEXT PRIMARY KEY, created_at {int} NOT NULL)",
        "CREATE TABLE do_not_mail_links ("
        " token_hash TEXT PRIMARY KEY,"
        " address_hash TEXT NOT NULL,"
        " expires_at {int} NOT NULL)",
    },
    {
        // How many members each board has at each best score (bits 0) and in each span of 256
        // points (bits 8, the score shifted right by 8), so that a deep page finds the score of its
        // first row from a few hundred counts instead of walking every row above it. Triggers keep
        // them with every change of a board, whatever statement makes it.
        "CREATE TABLE best_counts ("
        " board {int} NOT NULL,"
        " period {int} NOT NULL,"
        " proven_only {int} NOT NULL,"
        " bits {int} NOT NULL,"
        " bucket {int} NOT NULL,"
        " members {int} NOT NULL,"
        " PRIMARY KEY (board, period, proven_only, bits, bucket))",
        "INSERT INTO best_counts (board, period, proven_only, bits, bucket, members)"
        " SELECT board, period, proven_only, 0, best, COUNT(*) FROM best_scores GROUP BY board, period, proven_only, best",
        "INSERT INTO best_counts (board, period, proven_only, bits, bucket, members)"
        " SELECT board, period, proven_only, 8, best >> 8, COUNT(*) FROM best_scores"
        " GROUP BY board, period, proven_only, best >> 8",
        // SQLite has row triggers only.
        "{sqlite}CREATE TRIGGER best_counts_insert AFTER INSERT ON best_scores BEGIN"
        KR_COUNT_NEW_BEST
        " END",
        "{sqlite}CREATE TRIGGER best_counts_delete AFTER DELETE ON best_scores BEGIN"
        KR_UNCOUNT_OLD_BEST
        " END",
        "{sqlite}CREATE TRIGGER best_counts_update AFTER UPDATE OF best ON best_scores WHEN OLD.best <> NEW.best BEGIN"
        KR_COUNT_NEW_BEST
        KR_UNCOUNT_OLD_BEST
        " END",
        // PostgreSQL counts a whole statement's rows at once, so that rebuilding every board is a
        // few grouped statements rather than two updates a row.
        "{postgres}CREATE FUNCTION best_counts_follow() RETURNS trigger LANGUAGE plpgsql AS $body$\n"
        "BEGIN\n"
        "  IF TG_OP <> 'INSERT' THEN\n"
        "    UPDATE best_counts c SET members = c.members - g.n FROM (SELECT board, period, proven_only, best,"
        "      COUNT(*) AS n FROM old_rows GROUP BY board, period, proven_only, best) g"
        "      WHERE c.board = g.board AND c.period = g.period AND c.proven_only = g.proven_only AND c.bits = 0"
        "      AND c.bucket = g.best;\n"
        "    UPDATE best_counts c SET members = c.members - g.n FROM (SELECT board, period, proven_only, best >> 8 AS b,"
        "      COUNT(*) AS n FROM old_rows GROUP BY board, period, proven_only, best >> 8) g"
        "      WHERE c.board = g.board AND c.period = g.period AND c.proven_only = g.proven_only AND c.bits = 8"
        "      AND c.bucket = g.b;\n"
        "  END IF;\n"
        "  IF TG_OP <> 'DELETE' THEN\n"
        "    INSERT INTO best_counts (board, period, proven_only, bits, bucket, members)"
        "      SELECT board, period, proven_only, 0, best, COUNT(*) FROM new_rows GROUP BY board, period, proven_only, best"
        "      ON CONFLICT (board, period, proven_only, bits, bucket) DO UPDATE SET members = best_counts.members + excluded.members;\n"
        "    INSERT INTO best_counts (board, period, proven_only, bits, bucket, members)"
        "      SELECT board, period, proven_only, 8, best >> 8, COUNT(*) FROM new_rows"
        "      GROUP BY board, period, proven_only, best >> 8"
        "      ON CONFLICT (board, period, proven_only, bits, bucket) DO UPDATE SET members = best_counts.members + excluded.members;\n"
        "  END IF;\n"
        "  IF TG_OP <> 'INSERT' THEN\n"
        "    DELETE FROM best_counts c USING (SELECT DISTINCT board, period, proven_only, best FROM old_rows) g"
        "      WHERE c.board = g.board AND c.period = g.period AND c.proven_only = g.proven_only AND c.bits = 0"
        "      AND c.bucket = g.best AND c.members = 0;\n"
        "    DELETE FROM best_counts c USING (SELECT DISTINCT board, period, proven_only, best >> 8 AS b FROM old_rows) g"
        "      WHERE c.board = g.board AND c.period = g.period AND c.proven_only = g.proven_only AND c.bits = 8"
        "      AND c.bucket = g.b AND c.members = 0;\n"
        "  END IF;\n"
        "  RETURN NULL;\n"
        "END\n"
        "$body$",
        "{postgres}CREATE TRIGGER best_counts_insert AFTER INSERT ON best_scores REFERENCING NEW TABLE AS new_rows"
        " FOR EACH STATEMENT EXECUTE FUNCTION best_counts_follow()",
        "{postgres}CREATE TRIGGER best_counts_delete AFTER DELETE ON best_scores REFERENCING OLD TABLE AS old_rows"
        " FOR EACH STATEMENT EXECUTE FUNCTION best_counts_follow()",
        "{postgres}CREATE TRIGGER best_counts_update AFTER UPDATE ON best_scores"
        " REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION best_counts_follow()",
    },
    {
        // Members look after their accounts: links that prove an address (at sign-up or for a new
        // one), and when a member last chose a nickname himself.
        "ALTER TABLE members ADD COLUMN nickname_changed_at {int}",
        "CREATE TABLE address_links ("
        " token_hash TEXT PRIMARY KEY,"
        " member_id {int} NOT NULL REFERENCES members(id),"
        " email TEXT NOT NULL,"
        " expires_at {int} NOT NULL)",
        "CREATE INDEX address_links_by_member ON address_links(member_id)",
    },
};
#undef KR_COUNT_NEW_BEST
#undef KR_UNCOUNT_OLD_BEST

constexpr const char* kMemberColumns = "id, email, nickname, password_hash, created_at, confirmed, nickname_changed_at";

// "" for a statement of the other dialect ({postgres} or {sqlite} before it: that one only).
std::string forDialect(std::string_view sql, Dialect dialect)
{
    for (const auto& [prefix, only] : {std::pair<std::string_view, Dialect>{"{postgres}", Dialect::Postgres},
                                       std::pair<std::string_view, Dialect>{"{sqlite}", Dialect::Sqlite}}) {
        if (sql.substr(0, prefix.size()) != prefix) continue;
        if (dialect != only) return "";
        sql.remove_prefix(prefix.size());
    }
    std::string out(sql);
    auto replaceAll = [&out](std::string_view from, std::string_view to) {
        for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + to.size()))
            out.replace(p, from.size(), to);
    };
    replaceAll("{id}", dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY");
    replaceAll("{int}", dialect == Dialect::Sqlite ? "INTEGER" : "BIGINT");
    return out;
}

Member memberFrom(const DbRow& r)
{
    return Member{r.integer(0), r.text(1), r.text(2), r.text(3), r.integer(4), r.integer(5) == 1,
                  r.isNull(6) ? std::nullopt : std::optional<int64_t>(r.integer(6))};
}

// Goes by the message text, whose wording differs: SQLite reports "UNIQUE constraint failed",
// PostgreSQL "duplicate key value violates unique constraint". The search is case-sensitive, hence
// both spellings.
bool isUniqueViolation(const DbError& e)
{
    const std::string what = e.what();
    return what.find("UNIQUE") != std::string::npos || what.find("unique") != std::string::npos ||
           what.find("duplicate key") != std::string::npos;
}

}  // namespace

Store::Store(std::shared_ptr<Database> database, size_t poolSize) : pool_(std::move(database), poolSize) {}

// The version is the number of entries in kMigrations, so a new migration belongs at the end.
// Changing, moving or removing an earlier entry would not reach databases that have already
// recorded its number.
int Store::latestSchemaVersion() { return static_cast<int>(kMigrations.size()); }

// Everything happens in one write transaction: the lock, the version check, the missing
// migrations, then the data derived from them. Both databases can roll back schema changes, so the
// tables and the recorded version move together.
void Store::migrate()
{
    const Dialect dialect = pool_.dialect();
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // Several processes may start together: PostgreSQL serializes them on an advisory lock,
        // SQLite on the write lock that BEGIN IMMEDIATE took.
        if (dialect == Dialect::Postgres) c.exec("SELECT pg_advisory_xact_lock(4711028)");
        // Comes after the lock and before the version is read: on a new database this table does
        // not exist yet, and MAX over its empty rows is NULL, which COALESCE turns into version 0.
        c.exec(forDialect("CREATE TABLE IF NOT EXISTS schema_migrations (version {int} PRIMARY KEY, applied_at {int} NOT NULL)",
                          dialect));
        const auto current = c.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        const int64_t have = current.rows.at(0).integer(0);
        // An older program must not write to a schema it does not know, so this stops before any
        // migration or rebuild.
        if (have > latestSchemaVersion())
            throw DbError("the database has schema version " + std::to_string(have) + ", newer than this server's " +
                          std::to_string(latestSchemaVersion()));
        // Version v is entry v - 1. A database at version 5 with eight entries runs v = 6, 7 and
        // 8, that is kMigrations[5] to kMigrations[7]; one that is up to date skips the loop.
        for (int64_t v = have + 1; v <= latestSchemaVersion(); ++v) {
            for (std::string_view statement : kMigrations[static_cast<size_t>(v - 1)])
                if (const std::string sql = forDialect(statement, dialect); !sql.empty()) c.exec(sql);
            // Recorded even when the dialect left every statement out, as SQLite does with the
            // CREATE STATISTICS migration. Version numbers therefore mean the same in both
            // databases.
            c.exec("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)",
                   {v, static_cast<int64_t>(std::time(nullptr))});
        }
        // Runs on every start and not just after a migration, because the Unicode tables can
        // change without a schema change. It has to follow the loop, which adds the columns it
        // fills.
        refreshNicknameForms(c);
        // Boards made before they existed (or by an older migration) are built once here.
        if (c.exec("SELECT 1 FROM server_meta WHERE name = 'ranking_end'").rows.empty()) {
            // No member given means the boards of every member. The presence of the 'ranking_end'
            // row, not its value, marks the boards as built, and it is inserted in the same
            // transaction, so a rebuild that fails is tried again at the next start.
            rebuildBoards(c, std::nullopt);
            c.exec("INSERT INTO server_meta (name, value) VALUES ('ranking_end', '')");
        }
    });
}

int Store::schemaVersion()
{
    // The table read here is created by migrate(), which has to run first on a new database.
    auto c = pool_.lease();
    return static_cast<int>(c->exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").rows.at(0).integer(0));
}

std::optional<Member> Store::memberByEmail(const std::string& email)
{
    auto c = pool_.lease();
    auto r = c->exec(std::string("SELECT ") + kMemberColumns + " FROM members WHERE email = ?1", {email});
    if (r.rows.empty()) return std::nullopt;
    return memberFrom(r.rows[0]);
}

std::optional<Member> Store::memberById(int64_t id)
{
    auto c = pool_.lease();
    auto r = c->exec(std::string("SELECT ") + kMemberColumns + " FROM members WHERE id = ?1", {id});
    if (r.rows.empty()) return std::nullopt;
    return memberFrom(r.rows[0]);
}

Store::AddResult Store::addMember(const std::string& email, const std::string& nickname,
                                  const std::string& passwordHash, int64_t now, int64_t* id, bool confirmed)
{
    AddResult result = AddResult::Added;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        result = AddResult::Added;
        lockNicknames(c);
        const NicknameForms forms = formsOf(nickname);
        if (nicknameTaken(c, nickname, forms, 0)) {
            result = AddResult::NicknameTaken;
            return;
        }
        if (!c.exec("SELECT 1 FROM members WHERE email = ?1", {email}).rows.empty()) {
            result = AddResult::EmailTaken;
            return;
        }
        try {
            auto r = c.exec("INSERT INTO members (email, nickname, password_hash, created_at, nickname_key,"
                            " nickname_skeleton, confirmed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
                            {email, nickname, passwordHash, now, forms.key, forms.skeleton,
                             int64_t{confirmed ? 1 : 0}});
            if (id) *id = r.rows.at(0).integer(0);
        } catch (const DbError& e) {
            // Another process signed the same address up in between (PostgreSQL's read committed).
            // The failed statement leaves nothing behind; COMMIT then ends the transaction.
            if (!isUniqueViolation(e)) throw;
            result = std::string(e.what()).find("nickname") != std::string::npos ? AddResult::NicknameTaken
                                                                                  : AddResult::EmailTaken;
        }
    });
    return result;
}

// Replaces the hash and nothing else: sessions and open resets stay valid, unlike what
// changePassword() is declared to do. An unknown member number changes no row and raises no error.
void Store::setPasswordHash(int64_t memberId, const std::string& passwordHash)
{
    auto c = pool_.lease();
    c->exec("UPDATE members SET password_hash = ?1 WHERE id = ?2", {passwordHash, memberId});
}

int64_t Store::addScore(const ScoreRecord& s)
{
    // One game registered twice (a reply lost on the way, a cancelled wait sent again) is stored
    // once: the member, the score, both play times and the computer name the same game. PostgreSQL
    // holds a lock per member for the check; SQLite's write lock already serializes it.
    int64_t id = 0;
    const bool postgres = pool_.dialect() == Dialect::Postgres;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // The two-key form of this lock takes 32-bit integers, so the member number is reduced
        // first. Members 3 and 2147483650 share a lock, which costs a wait but mixes nothing up,
        // since the query below still compares the full number. The lock ends with the
        // transaction.
        if (postgres) c.exec("SELECT pg_advisory_xact_lock(4711029, CAST(?1 % 2147483647 AS INTEGER))", {s.memberId});
        // System, speed, checksum, file size and time are not compared, so a repeat that differs
        // only in those still counts as the same game. The lowest id wins if several rows match.
        auto same = c.exec("SELECT id FROM scores WHERE member_id = ?1 AND score = ?2 AND play_ms = ?3"
                           " AND total_play_ms = ?4 AND computer_id = ?5 ORDER BY id LIMIT 1",
                           {s.memberId, int64_t{s.score}, int64_t{s.playTimeMs}, int64_t{s.totalPlayTimeMs}, s.computerId});
        if (!same.rows.empty()) {
            // The caller gets the number of the first registration, as if this one had been
            // stored. The boards need no update, because that registration went through
            // addToBoards() already.
            id = same.rows[0].integer(0);
            return;
        }
        // The 32-bit fields are widened because a DbValue carries integers as int64_t.
        auto r = c.exec("INSERT INTO scores (member_id, score, computer_id, system, play_ms, total_play_ms, speed,"
                        " checksum, file_size, created_at, proof) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
                        " RETURNING id",
                        {s.memberId, int64_t{s.score}, s.computerId, s.system, int64_t{s.playTimeMs},
                         int64_t{s.totalPlayTimeMs}, int64_t{s.speed}, int64_t{s.checksum}, int64_t{s.fileSize},
                         s.createdAt, static_cast<int64_t>(s.proof)});
        id = r.rows.at(0).integer(0);
        // Inside the same transaction as the insert, so a score is not committed without its
        // effect on the boards.
        addToBoards(c, id, s);
    });
    return id;
}

std::vector<ScoreEntry> Store::scoresOf(int64_t memberId, size_t limit)
{
    auto c = pool_.lease();
    // Among equal scores the earlier one comes first. The limit is applied after sorting, so it
    // cuts off the lowest scores.
    auto r = c->exec("SELECT score, created_at, proof FROM scores WHERE member_id = ?1 ORDER BY score DESC, created_at ASC"
                     " LIMIT ?2",
                     {memberId, static_cast<int64_t>(limit)});
    std::vector<ScoreEntry> out;
    for (const auto& row : r.rows)
        out.push_back(ScoreEntry{static_cast<int32_t>(row.integer(0)), row.integer(1), static_cast<Proof>(row.integer(2))});
    return out;
}

int64_t Store::scoreCount(int64_t memberId)
{
    auto c = pool_.lease();
    return c->exec("SELECT COUNT(*) FROM scores WHERE member_id = ?1", {memberId}).rows.at(0).integer(0);
}

void Store::createSession(const std::string& tokenHash, int64_t memberId, int64_t expiresAt)
{
    auto c = pool_.lease();
    // The hash is the primary key, so storing one twice throws instead of replacing the first
    // session. The member has to exist, because member_id refers to members.
    c->exec("INSERT INTO sessions (token_hash, member_id, expires_at) VALUES (?1, ?2, ?3)",
            {tokenHash, memberId, expiresAt});
}

std::optional<int64_t> Store::sessionMember(const std::string& tokenHash, int64_t now)
{
    auto c = pool_.lease();
    // The expiry second itself no longer counts: a session with expires_at 1000 is found at 999
    // and not at 1000. Expiry is tested here, so it does not depend on when prune() last ran.
    auto r = c->exec("SELECT member_id FROM sessions WHERE token_hash = ?1 AND expires_at > ?2", {tokenHash, now});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0].integer(0);
}

void Store::deleteSession(const std::string& tokenHash)
{
    auto c = pool_.lease();
    // Deleting a session that is already gone matches no row and is not an error.
    c->exec("DELETE FROM sessions WHERE token_hash = ?1", {tokenHash});
}

void Store::createSigninCode(const std::string& codeHash, int64_t memberId, int64_t expiresAt)
{
    auto c = pool_.lease();
    c->exec("INSERT INTO signin_codes (code_hash, member_id, expires_at) VALUES (?1, ?2, ?3)",
            {codeHash, memberId, expiresAt});
}

std::optional<int64_t> Store::takeSigninCode(const std::string& codeHash, int64_t now)
{
    // Deleted as it is read, in one statement: two requests with one code cannot both sign in.
    auto c = pool_.lease();
    auto r = c->exec("DELETE FROM signin_codes WHERE code_hash = ?1 RETURNING member_id, expires_at", {codeHash});
    // An unknown code and an expired one give the same answer. The expired one has been deleted by
    // now, because the DELETE does not test the time; with expires_at 500 it is refused from now =
    // 500 on.
    if (r.rows.empty() || r.rows[0].integer(1) <= now) return std::nullopt;
    return r.rows[0].integer(0);
}

void Store::createAddressLink(const std::string& tokenHash, int64_t memberId, const std::string& email,
                              int64_t expiresAt)
{
    auto c = pool_.lease();
    c->exec("INSERT INTO address_links (token_hash, member_id, email, expires_at) VALUES (?1, ?2, ?3, ?4)",
            {tokenHash, memberId, email, expiresAt});
}

std::optional<int64_t> Store::addressLinkMember(const std::string& tokenHash, int64_t now)
{
    auto c = pool_.lease();
    auto r = c->exec("SELECT member_id FROM address_links WHERE token_hash = ?1 AND expires_at > ?2", {tokenHash, now});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0].integer(0);
}

Store::ConfirmResult Store::takeAddressLink(const std::string& tokenHash, int64_t now, int64_t* memberId)
{
    ConfirmResult result = ConfirmResult::NoLink;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        result = ConfirmResult::NoLink;
        // The address check and the change hold the members' lock, as a sign-up does.
        lockNicknames(c);
        auto r = c.exec("DELETE FROM address_links WHERE token_hash = ?1 RETURNING member_id, email, expires_at",
                        {tokenHash});
        if (r.rows.empty() || r.rows[0].integer(2) <= now) return;
        const int64_t member = r.rows[0].integer(0);
        const std::string email = r.rows[0].text(1);
        if (memberId) *memberId = member;
        if (!c.exec("SELECT 1 FROM members WHERE email = ?1 AND id <> ?2", {email, member}).rows.empty()) {
            result = ConfirmResult::AddressTaken;
            return;
        }
        const auto was = c.exec("SELECT confirmed FROM members WHERE id = ?1", {member});
        if (was.rows.empty()) return;
        c.exec("UPDATE members SET email = ?1, confirmed = 1 WHERE id = ?2", {email, member});
        result = ConfirmResult::AddressChanged;
        if (was.rows[0].integer(0) != 1) {
            rebuildBoards(c, member);  // his scores are ranked from now on
            result = ConfirmResult::Confirmed;
        }
    });
    return result;
}

void Store::createReset(const std::string& tokenHash, int64_t memberId, int64_t expiresAt)
{
    auto c = pool_.lease();
    c->exec("INSERT INTO password_resets (token_hash, member_id, expires_at) VALUES (?1, ?2, ?3)",
            {tokenHash, memberId, expiresAt});
}

// Looks at a reset without using it up. The conditions are those of takeReset(), but nothing is
// reserved: another request can take the reset between the two calls, so the result of takeReset()
// is the one that decides.
std::optional<int64_t> Store::resetMember(const std::string& tokenHash, int64_t now)
{
    auto c = pool_.lease();
    auto r = c->exec("SELECT member_id FROM password_resets WHERE token_hash = ?1 AND used = 0 AND expires_at > ?2",
                     {tokenHash, now});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0].integer(0);
}

std::optional<int64_t> Store::takeReset(const std::string& tokenHash, int64_t now)
{
    std::optional<int64_t> member;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        member.reset();
        // The test for used = 0 and the change to 1 are one statement, so of two requests with the
        // same token the second matches no row and gets nullopt. The row stays, marked, until
        // prune() removes it.
        auto r = c.exec("UPDATE password_resets SET used = 1 WHERE token_hash = ?1 AND used = 0 AND expires_at > ?2"
                        " RETURNING member_id",
                        {tokenHash, now});
        if (!r.rows.empty()) member = r.rows[0].integer(0);
    });
    return member;
}

bool Store::recordGameSend(const std::string& sender, const std::string& recipient, int64_t day, int64_t now)
{
    auto c = pool_.lease();
    // The primary key (sender, recipient, day) does the check: a second send on the same day
    // conflicts, inserts nothing and reports 0 changes, which becomes false. No separate lookup is
    // needed that could race with another request.
    auto r = c->exec("INSERT INTO game_sends (sender, recipient, day, created_at) VALUES (?1, ?2, ?3, ?4)"
                     " ON CONFLICT DO NOTHING",
                     {sender, recipient, day, now});
    return r.changes == 1;
}

int64_t Store::queueMail(const std::string& kind, const std::string& recipient, const std::string& subject,
                         const std::string& body, int64_t now, int64_t linkMember)
{
    auto c = pool_.lease();
    // ?5 fills both times, so a new mail is due at once. A linkMember of 0 is stored as NULL,
    // while attempts starts at its default of 0 and sent_at at NULL, which marks the mail as
    // unsent.
    auto r = c->exec("INSERT INTO outbox (kind, recipient, subject, body, created_at, next_attempt_at, link_member)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6) RETURNING id",
                     {kind, recipient, subject, body, now, linkMember ? DbValue{linkMember} : DbValue{nullptr}});
    return r.rows.at(0).integer(0);
}

// A claim is nothing more than a later next_attempt_at. With now = 1000 and holdSeconds = 300 the
// mail is not due again before 1300; if the sender dies in between, it is picked up after that
// without any cleanup. A hold shorter than the sending takes would let a second process send the
// same mail.
std::vector<OutgoingMail> Store::claimMail(int64_t now, int64_t holdSeconds, size_t limit)
{
    std::vector<OutgoingMail> claimed;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // Emptied inside the body, so that a repeated run would not return a mail twice.
        claimed.clear();
        auto due = c.exec("SELECT id, recipient, subject, body, attempts, kind, link_member FROM outbox"
                          " WHERE sent_at IS NULL AND next_attempt_at <= ?1 ORDER BY id LIMIT ?2",
                          {now, static_cast<int64_t>(limit)});
        for (const auto& row : due.rows) {
            // The conditions of the SELECT are repeated because on PostgreSQL two processes can
            // read the same due row. The later UPDATE then finds next_attempt_at already moved,
            // changes 0 rows, and the mail is left to the other process.
            auto u = c.exec("UPDATE outbox SET next_attempt_at = ?1, attempts = attempts + 1"
                            " WHERE id = ?2 AND sent_at IS NULL AND next_attempt_at <= ?3",
                            {now + holdSeconds, row.integer(0), now});
            // row holds the values from before the UPDATE, so 1 is added to report the count now
            // stored: a mail read with 2 attempts is returned with 3, the current one included.
            if (u.changes == 1)
                claimed.push_back(OutgoingMail{row.integer(0), row.text(1), row.text(2), row.text(3), row.integer(4) + 1,
                                               row.text(5), row.integer(6)});
        }
    });
    return claimed;
}

void Store::markMailSent(int64_t id, int64_t now)
{
    auto c = pool_.lease();
    // A set sent_at takes the mail out of claimMail() and pendingMailCount(); the row itself stays
    // until prune() finds it old enough.
    c->exec("UPDATE outbox SET sent_at = ?1, last_error = NULL WHERE id = ?2", {now, id});
}

void Store::markMailFailed(int64_t id, const std::string& error, int64_t retryAt)
{
    auto c = pool_.lease();
    // retryAt replaces the hold set by claimMail(), so the mail can come due earlier or later than
    // that. The attempt was counted when the mail was claimed and is not counted again here.
    c->exec("UPDATE outbox SET last_error = ?1, next_attempt_at = ?2 WHERE id = ?3", {error, retryAt, id});
}

int64_t Store::pendingMailCount()
{
    auto c = pool_.lease();
    // Includes mails that are claimed at the moment or waiting for a retry, since neither sets
    // sent_at.
    return c->exec("SELECT COUNT(*) FROM outbox WHERE sent_at IS NULL").rows.at(0).integer(0);
}

std::vector<Store::OutboxEntry> Store::outbox(size_t limit)
{
    auto c = pool_.lease();
    auto r = c->exec("SELECT id, kind, recipient, subject, body, sent_at FROM outbox ORDER BY id LIMIT ?1",
                     {static_cast<int64_t>(limit)});
    std::vector<OutboxEntry> out;
    for (const auto& row : r.rows)
        out.push_back(OutboxEntry{row.integer(0), row.text(1), row.text(2), row.text(3), row.text(4), !row.isNull(5)});
    return out;
}

void Store::prune(int64_t now)
{
    auto c = pool_.lease();
    c->exec("DELETE FROM sessions WHERE expires_at <= ?1", {now});
    c->exec("DELETE FROM signin_codes WHERE expires_at <= ?1", {now});
    c->exec("DELETE FROM password_resets WHERE expires_at <= ?1 OR used = 1", {now});
    c->exec("DELETE FROM address_links WHERE expires_at <= ?1", {now});
    c->exec("DELETE FROM game_sends WHERE created_at < ?1", {now - kKeepSendsSeconds});
    c->exec("DELETE FROM do_not_mail_links WHERE expires_at <= ?1", {now});
    c->exec("DELETE FROM outbox WHERE sent_at IS NOT NULL AND sent_at < ?1", {now - kKeepSentMailSeconds});
}

bool Store::takeRateToken(const std::string& key, int64_t nowMs, int perMinute)
{
    // One statement, so that concurrent requests of one key serialize on its row. Every SET
    // expression sees the row as it was; `refill` is the bucket topped up for the time passed.
    static const std::string refill = "(CASE WHEN rate_buckets.tokens + (?2 - rate_buckets.at) * ?4 / 60 >= ?3 THEN ?3"
                                      " ELSE rate_buckets.tokens + (?2 - rate_buckets.at) * ?4 / 60 END)";
    // Tokens are counted in thousandths so that partial refills fit in integers; one request costs
    // 1000. At 30 per minute the bucket holds 30000, and 2000 ms bring 2000 * 30 / 60 = 1000, one
    // request.
    const int64_t capacity = int64_t{perMinute} * 1000;
    auto c = pool_.lease();
    // A new key starts with a full bucket less this request, 29000 at 30 per minute. For a known
    // key a refusal still stores the refill: 600 tokens and 600 ms later make 600 + 300 = 900,
    // below 1000, so 900 is kept and allowed becomes 0.
    auto r = c->exec("INSERT INTO rate_buckets (key, tokens, at, allowed) VALUES (?1, ?3 - 1000, ?2, 1)"
                     " ON CONFLICT (key) DO UPDATE SET"
                     " tokens = CASE WHEN " + refill + " >= 1000 THEN " + refill + " - 1000 ELSE " + refill + " END,"
                     " at = CASE WHEN ?2 > rate_buckets.at THEN ?2 ELSE rate_buckets.at END,"
                     " allowed = CASE WHEN " + refill + " >= 1000 THEN 1 ELSE 0 END"
                     " RETURNING allowed",
                     {key, nowMs, capacity, int64_t{perMinute}});
    // The decision has its own column because the remaining tokens do not reveal it: 500 may be
    // left from 1500 after an allowed request or be 500 after a refused one.
    return r.rows.at(0).integer(0) == 1;
}

void Store::forgetRateBuckets(int64_t beforeMs)
{
    // A deleted bucket counts as full at the next request. An empty one needs 60000 ms to fill up,
    // so beforeMs should lie at least a minute back, or the key gets its allowance early.
    pool_.lease()->exec("DELETE FROM rate_buckets WHERE at < ?1", {beforeMs});
}

std::optional<PasswordFailures> Store::passwordFailures(const std::string& key)
{
    auto r = pool_.lease()->exec("SELECT failures, last_at FROM password_failures WHERE key = ?1", {key});
    if (r.rows.empty()) return std::nullopt;
    return PasswordFailures{r.rows[0].integer(0), r.rows[0].integer(1)};
}

void Store::addPasswordFailure(const std::string& key, int64_t nowMs, int64_t forgetBeforeMs)
{
    auto c = pool_.lease();
    // Runs before the insert so that an outdated row of this key does not count on: 4 failures
    // last seen at 1000, with forgetBeforeMs = 2000, are deleted and the new failure is stored as
    // 1. It clears outdated rows of other keys as well.
    c->exec("DELETE FROM password_failures WHERE last_at < ?1", {forgetBeforeMs});
    // The count is raised in the database and not read first, so two failures arriving together
    // are both counted.
    c->exec("INSERT INTO password_failures (key, failures, last_at) VALUES (?1, 1, ?2)"
            " ON CONFLICT (key) DO UPDATE SET failures = password_failures.failures + 1, last_at = ?2",
            {key, nowMs});
}

void Store::clearPasswordFailures(const std::string& key)
{
    // Removing the row ends the series: passwordFailures() then returns nullopt, and the next
    // failure starts at 1.
    pool_.lease()->exec("DELETE FROM password_failures WHERE key = ?1", {key});
}
