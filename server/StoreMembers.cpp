// The store's member queries that compare nicknames in their folded and skeleton forms.
#include <stdexcept>

#include "server/Store.h"

// Compares nicknames by three forms (the text as typed, a folded key and a skeleton), so that two
// names which differ only in form count as the same. formsOf supplies the key and skeleton and
// throws if either comes out empty, so no empty form is stored or matched here. A rename takes the
// nickname lock, computes the forms, checks the other members and writes, all in one transaction.
// The remaining methods change a member's password or confirmation, count queued mails and game
// sends, and keep the do-not-mail list. Work of several statements runs in a write transaction;
// single statements run on a leased connection.
NicknameForms Store::formsOf(const std::string& nickname)
{
    NicknameForms forms = nicknameForms(nickname);
    if (forms.key.empty() || forms.skeleton.empty()) throw std::runtime_error("ICU cannot fold the nickname");
    return forms;
}

// Call this inside a transaction and before nicknameTaken. PostgreSQL holds the lock until the
// transaction ends, so a second rename waits and then sees the first one's nickname. Without it,
// two transactions could both find a name free. Other dialects get no statement here.
void Store::lockNicknames(DbConnection& c)
{
    if (c.dialect() == Dialect::Postgres) c.exec("SELECT pg_advisory_xact_lock(4711030)");
}

// exceptMember leaves the member's own row out, so he can change only the capitals of his nickname
// without colliding with himself. An id that no member has excludes nobody.
bool Store::nicknameTaken(DbConnection& c, const std::string& nickname, const NicknameForms& forms,
                          int64_t exceptMember)
{
    return !c.exec("SELECT 1 FROM members WHERE (nickname = ?1 OR nickname_key = ?2 OR nickname_skeleton = ?3)"
                   " AND id <> ?4 LIMIT 1",
                   {nickname, forms.key, forms.skeleton, exceptMember})
                .rows.empty();
}

// Recomputes the stored key and skeleton of all members when the rules that produce them have
// changed version. It works on the caller's connection and opens no transaction itself.
void Store::refreshNicknameForms(DbConnection& c)
{
    const std::string version = nicknameFormsVersion();
    const auto stored = c.exec("SELECT value FROM server_meta WHERE name = 'nickname_forms'");
    // A missing row counts as outdated, so a database without the marker gets the full pass.
    if (!stored.rows.empty() && stored.rows[0].text(0) == version) return;
    const auto members = c.exec("SELECT id, nickname FROM members");
    for (const auto& row : members.rows) {
        const NicknameForms forms = formsOf(row.text(1));
        c.exec("UPDATE members SET nickname_key = ?1, nickname_skeleton = ?2 WHERE id = ?3",
               {forms.key, forms.skeleton, row.integer(0)});
    }
    // The version is written only after the loop. If formsOf throws for one nickname, the old
    // marker is still there and the next call does the whole pass again. Delete and insert
    // together work whether or not a row existed.
    c.exec("DELETE FROM server_meta WHERE name = 'nickname_forms'");
    c.exec("INSERT INTO server_meta (name, value) VALUES ('nickname_forms', ?1)", {version});
}

// now and minInterval share one unit. With now 1000 and minInterval 100, a last change at 950 is
// TooSoon because 950 > 900, while one at exactly 900 is allowed. A minInterval of zero or less
// skips the wait, and so does a member who has never had a change recorded.
Store::RenameResult Store::renameMember(int64_t memberId, const std::string& nickname, int64_t now,
                                       int64_t minInterval)
{
    RenameResult result = RenameResult::Renamed;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // The lock comes before the check and lasts past the update, so the answer of
        // nicknameTaken still holds when the row is written.
        lockNicknames(c);
        const NicknameForms forms = formsOf(nickname);
        const auto m = c.exec("SELECT nickname_changed_at FROM members WHERE id = ?1", {memberId});
        if (m.rows.empty()) {
            result = RenameResult::NoSuchMember;
        } else if (minInterval > 0 && !m.rows[0].isNull(0) && m.rows[0].integer(0) > now - minInterval) {
            result = RenameResult::TooSoon;
        } else if (nicknameTaken(c, nickname, forms, memberId)) {
            result = RenameResult::NicknameTaken;
        } else {
            c.exec("UPDATE members SET nickname = ?1, nickname_key = ?2, nickname_skeleton = ?3 WHERE id = ?4",
                   {nickname, forms.key, forms.skeleton, memberId});
            // A rename without an interval leaves the old time alone, so it doesn't start a new
            // waiting period for the member.
            if (minInterval > 0) c.exec("UPDATE members SET nickname_changed_at = ?1 WHERE id = ?2", {now, memberId});
            result = RenameResult::Renamed;
        }
    });
    return result;
}

// Everything that could still let someone in under the old password ends in the same transaction
// as the change: sessions, sign-in codes and reset links. The caller passes a finished hash.
void Store::changePassword(int64_t memberId, const std::string& passwordHash)
{
    inWriteTransaction(pool_, [&](DbConnection& c) {
        c.exec("UPDATE members SET password_hash = ?1 WHERE id = ?2", {passwordHash, memberId});
        c.exec("DELETE FROM sessions WHERE member_id = ?1", {memberId});
        c.exec("DELETE FROM signin_codes WHERE member_id = ?1", {memberId});
        c.exec("UPDATE password_resets SET used = 1 WHERE member_id = ?1", {memberId});
        // Reset mails still waiting would carry links that were just marked used. Those already
        // sent stay and still count in mailsForMemberSince.
        c.exec("DELETE FROM outbox WHERE kind = 'reset' AND link_member = ?1 AND sent_at IS NULL", {memberId});
    });
}

void Store::confirmMember(int64_t memberId)
{
    inWriteTransaction(pool_, [&](DbConnection& c) {
        // The condition on confirmed makes a second call change no row, so the boards are rebuilt
        // only when the member really becomes confirmed.
        if (c.exec("UPDATE members SET confirmed = 1 WHERE id = ?1 AND confirmed <> 1", {memberId}).changes == 1)
            rebuildBoards(c, memberId);
    });
}

// Counts mails whether sent or still waiting, including one created exactly at since. COUNT gives
// one row even when nothing matches, so at(0) finds a zero.
int64_t Store::mailsForMemberSince(const std::string& kind, int64_t memberId, int64_t since)
{
    auto c = pool_.lease();
    return c->exec("SELECT COUNT(*) FROM outbox WHERE kind = ?1 AND link_member = ?2 AND created_at >= ?3",
                   {kind, memberId, since})
        .rows.at(0)
        .integer(0);
}

// The recipient is matched by its exact text, so pass the address in the same spelling as the
// stored rows.
int64_t Store::gameSendsTo(const std::string& recipient, int64_t day)
{
    auto c = pool_.lease();
    return c->exec("SELECT COUNT(*) FROM game_sends WHERE recipient = ?1 AND day = ?2", {recipient, day})
        .rows.at(0)
        .integer(0);
}

int64_t Store::gameSendsBy(const std::string& sender, int64_t day)
{
    auto c = pool_.lease();
    return c->exec("SELECT COUNT(*) FROM game_sends WHERE sender = ?1 AND day = ?2", {sender, day}).rows.at(0).integer(0);
}

int64_t Store::mailsSince(int64_t since)
{
    auto c = pool_.lease();
    return c->exec("SELECT COUNT(*) FROM outbox WHERE created_at >= ?1", {since}).rows.at(0).integer(0);
}

bool Store::isDoNotMail(const std::string& addressHash)
{
    auto c = pool_.lease();
    return !c->exec("SELECT 1 FROM do_not_mail WHERE address_hash = ?1", {addressHash}).rows.empty();
}

// Adding a hash that is already listed changes nothing and keeps its first created_at.
void Store::addDoNotMail(const std::string& addressHash, int64_t now)
{
    auto c = pool_.lease();
    c->exec("INSERT INTO do_not_mail (address_hash, created_at) VALUES (?1, ?2) ON CONFLICT (address_hash) DO NOTHING",
            {addressHash, now});
}

void Store::createDoNotMailLink(const std::string& tokenHash, const std::string& addressHash, int64_t expiresAt)
{
    auto c = pool_.lease();
    c->exec("INSERT INTO do_not_mail_links (token_hash, address_hash, expires_at) VALUES (?1, ?2, ?3)",
            {tokenHash, addressHash, expiresAt});
}

// A link works while expires_at is greater than now; at the very second of expiry it is refused.
// The row isn't deleted, so opening the link again before then also returns true and leaves the
// list as it was.
bool Store::takeDoNotMailLink(const std::string& tokenHash, int64_t now)
{
    bool taken = false;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        const auto r = c.exec("SELECT address_hash FROM do_not_mail_links WHERE token_hash = ?1 AND expires_at > ?2",
                              {tokenHash, now});
        taken = !r.rows.empty();
        if (taken)
            c.exec("INSERT INTO do_not_mail (address_hash, created_at) VALUES (?1, ?2) ON CONFLICT (address_hash) DO NOTHING",
                   {r.rows[0].text(0), now});
    });
    return taken;
}
