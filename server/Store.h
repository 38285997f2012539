// Everything the server keeps: members, scores, sessions, password resets, the mail outbox and
// the send-the-game record. The same schema, migrations and queries run on SQLite and PostgreSQL.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Database.h"
#include "server/Nickname.h"

struct Board;

struct Member {
    int64_t id = 0;
    std::string email;     // lower case
    std::string nickname;  // shown on public pages
    std::string passwordHash;
    int64_t createdAt = 0;
    bool confirmed = true;  // his address proven by its link; only then is he ranked
    std::optional<int64_t> nicknameChangedAt;  // by himself, last
};

// Whether the recorded game of a score has been replayed to that score.
enum class Proof : int64_t { Waiting = 0, Proven = 1, Refused = 2 };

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
    Proof proof = Proof::Waiting;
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
    Proof proof = Proof::Waiting;
};

struct OutgoingMail {
    int64_t id = 0;
    std::string recipient;
    std::string subject;
    std::string body;
    int64_t attempts = 0;
    std::string kind;
    int64_t linkMember = 0;  // the member a link in the body is made for when it is sent; 0: none
};

// A half-open time range [from, to) in Unix seconds.
struct TimeRange {
    int64_t from = 0;
    int64_t to = INT64_MAX;
};

struct PasswordFailures {
    int64_t count = 0;
    int64_t lastMs = 0;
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
    // A nickname clash is told before a taken address, so that a nickname everyone sees already
    // cannot be used to learn whether an address is a member's.
    AddResult addMember(const std::string& email, const std::string& nickname, const std::string& passwordHash,
                        int64_t now, int64_t* id = nullptr, bool confirmed = true);
    void setPasswordHash(int64_t memberId, const std::string& passwordHash);
    // A nickname is taken when another member's is the same after case folding or confusable
    // with it.
    // With `minInterval`, the member renames himself: refused (TooSoon) within that many seconds
    // of his last own rename, and `now` kept as the time of this one.
    enum class RenameResult { Renamed, NoSuchMember, NicknameTaken, TooSoon };
    RenameResult renameMember(int64_t memberId, const std::string& nickname, int64_t now = 0, int64_t minInterval = 0);
    // A new password ends every session and every open reset of the member, queued reset mails
    // included.
    void changePassword(int64_t memberId, const std::string& passwordHash);
    // Marks his address proven (a link mailed to it was used) and ranks his scores.
    void confirmMember(int64_t memberId);

    int64_t addScore(const ScoreRecord& record);
    // The member's own scores, best first.
    std::vector<ScoreEntry> scoresOf(int64_t memberId, size_t limit);
    int64_t scoreCount(int64_t memberId);

    // The boards (all time, months, ISO weeks) keep each eligible member's best score, once over
    // proven scores only and once over all but refused ones; every change to scores or members
    // brings them up to date. Eligible: confirmed and not disqualified. Scores registered from
    // `end` on are kept but not ranked; a changed end rebuilds the boards.
    void setRankingEnd(std::optional<int64_t> end);
    std::optional<int64_t> rankingEnd();
    // For scores written past the store (an import, a benchmark's bulk load).
    void rebuildAllBoards();
    void setProof(int64_t scoreId, Proof proof);
    // Best first; ties go to whoever reached the score first, then to the older member.
    std::vector<StandingRow> boardPage(const Board& board, bool provenOnly, size_t offset, size_t limit);
    std::optional<StandingRow> placeOn(const Board& board, bool provenOnly, int64_t memberId);
    // The member's row with up to `around` rows above and below it; empty when he is not ranked.
    std::vector<StandingRow> neighbours(const Board& board, bool provenOnly, int64_t memberId, size_t around);

    // The operator's side. A disqualified member keeps his data but leaves every board.
    bool setDisqualified(int64_t memberId, std::optional<int64_t> since);
    std::optional<int64_t> disqualifiedSince(int64_t memberId);
    // The removed score's member.
    std::optional<int64_t> removeScore(int64_t scoreId);
    // Removes the member with his scores, sessions, resets, sends and every queued mail that names
    // his address; the audit keeps his number and `addressHash` in place of the address.
    bool deleteMember(int64_t memberId, const std::string& addressHash);
    // What the audit keeps of a deleted member's address: a keyed BLAKE2b hash, so that a list of
    // addresses cannot find him again without the key. The key is `configuredKey` when the
    // operator set one (KRUGLAUF_ADDRESS_KEY), else a random one made once for this database.
    std::string addressHash(const std::string& email, const std::string& configuredKey);
    // KRUGLAUF_ADDRESS_KEY's form: 64 hexadecimal digits.
    static bool isAddressKey(std::string_view key);
    // Every stored datum of one member as a JSON document; nullopt for no such member.
    std::optional<std::string> exportMember(int64_t memberId);

    struct WinnerRow {
        StandingRow standing;
        std::string email, computerId;
        Proof proof = Proof::Waiting;
        int32_t playTimeMs = 0, totalPlayTimeMs = 0;
    };
    std::vector<WinnerRow> winners(const Board& board, bool provenOnly, size_t limit);
    // Members on the board with at least `minScore`, by member number.
    std::vector<int64_t> boardMembers(const Board& board, bool provenOnly, int64_t minScore);

    // Proofs (StoreProofs.cpp). The member's registrations of `score` not yet proven, newest first.
    struct ProofCandidate {
        int64_t scoreId = 0;
        int32_t playTimeMs = 0;
    };
    std::vector<ProofCandidate> unprovenScores(int64_t memberId, int32_t score);
    // Marks the score proven with the game's digest and recording; false (nothing changed) when
    // that digest proved a score already.
    bool addProof(int64_t scoreId, const std::string& digest, const std::string& recordingHex, uint32_t frames,
                  int64_t now);
    void refuseProof(int64_t scoreId, const std::string& reason);
    // The answer given to a posted body before, by the body's hash.
    std::optional<std::string> replayAnswer(const std::string& bodyHash);
    void keepReplayAnswer(const std::string& bodyHash, const std::string& answer, int64_t now);
    struct ProvenGame {
        int64_t place = 0;
        std::string nickname;
        int32_t score = 0;
        std::string recordingHex;
    };
    // The recordings of the best proven games on the all-time board, best first.
    std::vector<ProvenGame> topProvenGames(size_t limit);
    // Each of the member's scores with its proof state, best first.
    struct ScoreProof {
        int32_t score = 0;
        int64_t createdAt = 0;
        Proof proof = Proof::Waiting;
    };
    std::vector<ScoreProof> proofsOf(int64_t memberId, size_t limit);

    struct AuditEntry {
        int64_t id = 0, at = 0;
        std::string action;
        std::optional<int64_t> memberId;
        std::string subject, detail, reason;
    };
    void addAudit(const AuditEntry& entry);
    std::vector<AuditEntry> audit();

    // Tokens are kept only as their hashes.
    void createSession(const std::string& tokenHash, int64_t memberId, int64_t expiresAt);
    std::optional<int64_t> sessionMember(const std::string& tokenHash, int64_t now);
    void deleteSession(const std::string& tokenHash);

    // A code that signs its member in once before `expiresAt`; taking it uses it up, also when
    // it has expired.
    void createSigninCode(const std::string& codeHash, int64_t memberId, int64_t expiresAt);
    std::optional<int64_t> takeSigninCode(const std::string& codeHash, int64_t now);

    // A link that proves `email` is the member's: his own at sign-up, or the one he changes to.
    void createAddressLink(const std::string& tokenHash, int64_t memberId, const std::string& email, int64_t expiresAt);
    std::optional<int64_t> addressLinkMember(const std::string& tokenHash, int64_t now);
    // Uses the link up: the member is confirmed with its address (Confirmed when he was not
    // before, AddressChanged when he was). AddressTaken when another member has it by now.
    enum class ConfirmResult { Confirmed, AddressChanged, NoLink, AddressTaken };
    ConfirmResult takeAddressLink(const std::string& tokenHash, int64_t now, int64_t* memberId = nullptr);

    void createReset(const std::string& tokenHash, int64_t memberId, int64_t expiresAt);
    // The member of an unused, unexpired reset; it is used up by this call.
    std::optional<int64_t> takeReset(const std::string& tokenHash, int64_t now);
    std::optional<int64_t> resetMember(const std::string& tokenHash, int64_t now);

    // False when this sender already sent the game to this friend on `day` (days since 1970).
    bool recordGameSend(const std::string& sender, const std::string& recipient, int64_t day, int64_t now);

    int64_t queueMail(const std::string& kind, const std::string& recipient, const std::string& subject,
                      const std::string& body, int64_t now, int64_t linkMember = 0);
    // Mails of `kind` queued for the member's links since `since`.
    int64_t mailsForMemberSince(const std::string& kind, int64_t memberId, int64_t since);
    // Every mail queued since `since` (the server's hourly cap).
    int64_t mailsSince(int64_t since);
    // Games sent on `day` to one friend (from anyone) and by one sender (to anyone).
    int64_t gameSendsTo(const std::string& recipient, int64_t day);
    int64_t gameSendsBy(const std::string& sender, int64_t day);
    bool isDoNotMail(const std::string& addressHash);
    void addDoNotMail(const std::string& addressHash, int64_t now);
    // The link in a mail that puts its address on the list; taking it adds the address.
    void createDoNotMailLink(const std::string& tokenHash, const std::string& addressHash, int64_t expiresAt);
    bool takeDoNotMailLink(const std::string& tokenHash, int64_t now);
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

    // Removes expired sessions, sign-in codes, resets and address links, used resets, sends older than 30 days
    // and mail sent more than 7 days ago.
    static constexpr int64_t kKeepSendsSeconds = 30 * 86400, kKeepSentMailSeconds = 7 * 86400;
    void prune(int64_t now);

    // A request bucket of `perMinute` requests shared by every process of the database: true
    // when `key` may make one more at `nowMs` (wall-clock milliseconds), which it then has used.
    bool takeRateToken(const std::string& key, int64_t nowMs, int perMinute);
    void forgetRateBuckets(int64_t beforeMs);
    // Wrong passwords in a row under `key` (an account and a client).
    std::optional<PasswordFailures> passwordFailures(const std::string& key);
    void addPasswordFailure(const std::string& key, int64_t nowMs, int64_t forgetBeforeMs);
    void clearPasswordFailures(const std::string& key);

    ConnectionPool& pool() { return pool_; }

private:
    static NicknameForms formsOf(const std::string& nickname);
    // Serializes the nickname checks of PostgreSQL writers (SQLite's write lock does already).
    static void lockNicknames(DbConnection& c);
    static bool nicknameTaken(DbConnection& c, const std::string& nickname, const NicknameForms& forms,
                              int64_t exceptMember);
    // Makes the stored forms again when they were made with other Unicode tables.
    static void refreshNicknameForms(DbConnection& c);
    static std::optional<int64_t> storedRankingEnd(DbConnection& c);
    // The boards' rows of one member (or of every member) made again from the scores.
    static void rebuildBoards(DbConnection& c, std::optional<int64_t> memberId);
    static void addToBoards(DbConnection& c, int64_t scoreId, const ScoreRecord& record);

    ConnectionPool pool_;
};
