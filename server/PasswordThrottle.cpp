// Delays for wrong passwords, kept per account and client in the store.
#include "server/PasswordThrottle.h"

#include <algorithm>
#include <chrono>

#include "server/Passwords.h"

namespace {
constexpr int64_t kFreeTries = 3;
constexpr int64_t kLongestMs = 15 * 60 * 1000;
constexpr int64_t kForgetMs = 24 * 3600 * 1000;  // a day without a wrong password clears the count
}  // namespace

int64_t unixNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t PasswordThrottle::delayMs(int64_t failures)
{
    if (failures < kFreeTries) return 0;
    const int64_t doublings = failures - kFreeTries;
    return doublings >= 20 ? kLongestMs : std::min(kLongestMs, int64_t{1000} << doublings);
}

std::string PasswordThrottle::keyOf(const std::string& account, const std::string& client)
{
    // Hashed: the table holds no address, of mail or of a computer, in the clear.
    return tokenHash(account + "\n" + client);
}

int64_t PasswordThrottle::waitSeconds(const std::string& account, const std::string& client)
{
    const auto f = store_.passwordFailures(keyOf(account, client));
    if (!f) return 0;
    const int64_t now = nowMs_();
    if (now - f->lastMs >= kForgetMs) return 0;
    const int64_t left = f->lastMs + delayMs(f->count) - now;
    return left <= 0 ? 0 : (left + 999) / 1000;
}

void PasswordThrottle::failed(const std::string& account, const std::string& client)
{
    // Counts older than a day are dropped first, so such a count starts again.
    const int64_t now = nowMs_();
    store_.addPasswordFailure(keyOf(account, client), now, now - kForgetMs);
}

void PasswordThrottle::succeeded(const std::string& account, const std::string& client)
{
    if (store_.passwordFailures(keyOf(account, client))) store_.clearPasswordFailures(keyOf(account, client));
}
