// Everything the server keeps: members, scores, sessions, password resets, the mail outbox and
// the send-the-game record. The same schema, migrations and queries run on SQLite and PostgreSQL.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Database.h"

struct Member {
    int64_t id = 0;
    std::string email;     // lower case
    std::string nickname;  // shown on public pages
    std::string passwordHash;
    int64_t createdAt = 0;
};

struct ScoreRecord {
    int64_t memberId = 0;
    int32_t score = 0;
    std::string computerId;
    std::string system;
    int32_t playTimeMs = 0;
    int32_t totalPlayTimeMs = 0;
    int32_t speed = 0;
    uint32_t checksum = 0;
    uint32_t fileSize = 0;
    int64_t createdAt = 0;
};

struct StandingRow {
    int64_t place = 0;
    int64_t memberId = 0;
    std::string nickname;
    int32_t best = 0;
    int64_t reachedAt = 0;  // when the best score was first registered
};

struct ScoreEntry {
    int32_t score = 0;
    int64_t createdAt = 0;
};

struct OutgoingMail {
    int64_t id = 0;
    std::string recipient;
    std::string subject;
    std::string body;
    int64_t attempts = 0;
};

// A half-open time range [from, to) in Unix seconds.
struct TimeRange {
    int64_t from = 0;
    int64_t to = INT64_MAX;
};

class Store {
public:
    explicit Store(std::shared_ptr<Database> database, size_t poolSize = 16);

    // Creates or updates the schema; safe when several processes start at once. Throws DbError when
    // the database is newer than this program.
    void migrate();
    int schemaVersion();
    static int latestSchemaVersion();

    std::optional<Member> memberByEmail(const std::string& email);
    std::optional<Member> memberById(int64_t id);
    enum class AddResult { Added, EmailTaken, NicknameTaken };
    AddResult addMember(const std::string& email, const std::string& nickname, const std::string& passwordHash,
                        int64_t now, int64_t* id = nullptr);
    void setPasswordHash(int64_t memberId, const std::string& passwordHash);

    int64_t addScore(const ScoreRecord& record);
    // Best score per member within `range`, best first; ties go to whoever reached it first.
    std::vector<StandingRow> standings(TimeRange range, size_t limit);
    // The member's place in those standings; nullopt without a score in the range.
    std::optional<StandingRow> standingOf(int64_t memberId, TimeRange range);
    // The member's own scores, best first.
    std::vector<ScoreEntry> scoresOf(int64_t memberId, size_t limit);
    int64_t scoreCount(int64_t memberId);

    // Tokens are kept only as their hashes.
    void createSession(const std::string& tokenHash, int64_t memberId, int64_t expiresAt);
    std::optional<int64_t> sessionMember(const std::string& tokenHash, int64_t now);
    void deleteSession(const std::string& tokenHash);

    void createReset(const std::string& tokenHash, int64_t memberId, int64_t expiresAt);
    // The member of an unused, unexpired reset; it is used up by this call.
    std::optional<int64_t> takeReset(const std::string& tokenHash, int64_t now);
    std::optional<int64_t> resetMember(const std::string& tokenHash, int64_t now);

    // False when this sender already sent the game to this friend on `day` (days since 1970).
    bool recordGameSend(const std::string& sender, const std::string& recipient, int64_t day, int64_t now);

    int64_t queueMail(const std::string& kind, const std::string& recipient, const std::string& subject,
                      const std::string& body, int64_t now);
    // Claims up to `limit` unsent mails for `holdSeconds`, so that another process does not send
    // them meanwhile.
    std::vector<OutgoingMail> claimMail(int64_t now, int64_t holdSeconds, size_t limit);
    void markMailSent(int64_t id, int64_t now);
    void markMailFailed(int64_t id, const std::string& error, int64_t retryAt);
    int64_t pendingMailCount();
    // The outbox as it stands, oldest first (for operators and tests).
    struct OutboxEntry {
        int64_t id;
        std::string kind, recipient, subject, body;
        bool sent;
    };
    std::vector<OutboxEntry> outbox(size_t limit);

    // Removes expired sessions and resets.
    void prune(int64_t now);

    ConnectionPool& pool() { return pool_; }

private:
    ConnectionPool pool_;
};
