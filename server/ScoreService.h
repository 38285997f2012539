// The score request: a posted report decoded with the program's own form code, checked, matched
// with its member and stored; the answer is the short status reply the program reads.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/ScoreForm.h"
#include "server/PasswordThrottle.h"
#include "server/Passwords.h"
#include "server/Store.h"

namespace reply_status {
constexpr int Registered = 0;
constexpr int NewMember = 2;  // the program opens the new-member page
constexpr int Password = 3;   // the program opens the password page
// Registered nothing; the program lets the player try again. Why is only logged.
constexpr int Refused = 4;
// Registered after the closing date: kept, not ranked; the program says the competition closed.
constexpr int Closed = 5;
}  // namespace reply_status

struct ScoreOutcome {
    int status = reply_status::Refused;
    std::string logNote;  // why, for the log; never a password
    int64_t scoreId = 0;  // the stored score, when registered
};

class ScoreService {
public:
    ScoreService(Store& store, const PasswordHasher& hasher, PasswordThrottle& throttle, ScrambleKey key, int32_t gameId,
                 int32_t newestVersion, std::function<int64_t()> now)
        : store_(store),
          hasher_(hasher),
          throttle_(throttle),
          key_(key),
          gameId_(gameId),
          newestVersion_(newestVersion),
          now_(std::move(now))
    {
    }

    // A report posted from `client` (the address its wrong passwords are counted for).
    ScoreOutcome handle(std::string_view body, const std::string& client);
    // "<status>\r\n<version>\r\n": the version code tells programs of an older version (they are
    // all version 1) that a newer one exists when it is above 1.
    std::string reply(int status) const;

private:
    Store& store_;
    const PasswordHasher& hasher_;
    PasswordThrottle& throttle_;
    ScrambleKey key_;
    int32_t gameId_;
    int32_t newestVersion_;
    std::function<int64_t()> now_;
};
