// Requests per address and minute, as a token bucket per address: a burst of up to the limit, then
// one request every 60/limit seconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    // perMinute 0 turns the limit off.
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
    // True when a request from `address` at `nowMs` is allowed (and counts it).
    bool allow(const std::string& address, int64_t nowMs);
    size_t trackedAddresses();

private:
    struct Bucket {
        double tokens;
        int64_t lastMs;
    };
    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    int64_t lastSweepMs_ = 0;
};
