// The store's member queries that compare nicknames in their folded and skeleton forms.
#include <stdexcept>

#include "server/Store.h"

NicknameForms Store::formsOf(const std::string& nickname)
{
    NicknameForms forms = nicknameForms(nickname);
    if (forms.key.empty() || forms.skeleton.empty()) throw std::runtime_error("ICU cannot fold the nickname");
    return forms;
}

void Store::lockNicknames(DbConnection& c)
{
    if (c.dialect() == Dialect::Postgres) c.exec("SELECT pg_advisory_xact_lock(4711030)");
}

bool Store::nicknameTaken(DbConnection& c, const std::string& nickname, const NicknameForms& forms,
                          int64_t exceptMember)
{
    return !c.exec("SELECT 1 FROM members WHERE (nickname = ?1 OR nickname_key = ?2 OR nickname_skeleton = ?3)"
                   " AND id <> ?4 LIMIT 1",
                   {nickname, forms.key, forms.skeleton, exceptMember})
                .rows.empty();
}

void Store::refreshNicknameForms(DbConnection& c)
{
    const std::string version = nicknameFormsVersion();
    const auto stored = c.exec("SELECT value FROM server_meta WHERE name = 'nickname_forms'");
    if (!stored.rows.empty() && stored.rows[0].text(0) == version) return;
    const auto members = c.exec("SELECT id, nickname FROM members");
    for (const auto& row : members.rows) {
        const NicknameForms forms = formsOf(row.text(1));
        c.exec("UPDATE members SET nickname_key = ?1, nickname_skeleton = ?2 WHERE id = ?3",
               {forms.key, forms.skeleton, row.integer(0)});
    }
    c.exec("DELETE FROM server_meta WHERE name = 'nickname_forms'");
    c.exec("INSERT INTO server_meta (name, value) VALUES ('nickname_forms', ?1)", {version});
}

Store::RenameResult Store::renameMember(int64_t memberId, const std::string& nickname)
{
    RenameResult result = RenameResult::Renamed;
    inWriteTransaction(pool_, [&](DbConnection& c) {
        lockNicknames(c);
        const NicknameForms forms = formsOf(nickname);
        if (c.exec("SELECT 1 FROM members WHERE id = ?1", {memberId}).rows.empty()) {
            result = RenameResult::NoSuchMember;
        } else if (nicknameTaken(c, nickname, forms, memberId)) {
            result = RenameResult::NicknameTaken;
        } else {
            c.exec("UPDATE members SET nickname = ?1, nickname_key = ?2, nickname_skeleton = ?3 WHERE id = ?4",
                   {nickname, forms.key, forms.skeleton, memberId});
            result = RenameResult::Renamed;
        }
    });
    return result;
}
