// Token buckets per address; full buckets are forgotten, so the map holds only recent senders.
#include "server/RateLimiter.h"

#include <algorithm>

// Refills the address's bucket for the time since its last call, then takes one token or refuses;
// one mutex guards the map for both methods.
bool RateLimiter::allow(const std::string& address, int64_t nowMs)
{
    if (perMinute_ <= 0) return true;
    const double capacity = perMinute_;
    // A limit of 60 gives 0.001 tokens a millisecond, so an emptied bucket allows its next request
    // after 1000 ms.
    const double perMs = perMinute_ / 60000.0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (nowMs - lastSweepMs_ > 60000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            // A bucket that would be full by now equals a fresh one, so dropping it changes no
            // answer.
            if (it->second.tokens + (nowMs - it->second.lastMs) * perMs >= capacity)
                it = buckets_.erase(it);
            else
                ++it;
        }
        lastSweepMs_ = nowMs;
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{capacity, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(capacity, b.tokens + std::max<int64_t>(0, nowMs - b.lastMs) * perMs);
        b.lastMs = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

size_t RateLimiter::trackedAddresses()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return buckets_.size();
}
