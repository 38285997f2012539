// Growing delays between wrong passwords for one account from one client address: a stranger
// guessing from elsewhere never slows the member down, and there is no lockout for anyone to
// trigger. The counts live in the store, so every process of one database sees them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "server/Store.h"

class PasswordThrottle {
public:
    // `nowMs`: wall-clock milliseconds, the same in every process.
    PasswordThrottle(Store& store, std::function<int64_t()> nowMs) : store_(store), nowMs_(std::move(nowMs)) {}

    // Seconds (rounded up) before `client` may try a password for `account` again; 0: now.
    int64_t waitSeconds(const std::string& account, const std::string& client);
    void failed(const std::string& account, const std::string& client);
    void succeeded(const std::string& account, const std::string& client);

    // The pause after `failures` wrong passwords in a row: none for the first few typing
    // mistakes, then doubling from a second up to a quarter of an hour.
    static int64_t delayMs(int64_t failures);

private:
    static std::string keyOf(const std::string& account, const std::string& client);
    Store& store_;
    std::function<int64_t()> nowMs_;
};

// Wall-clock milliseconds.
int64_t unixNowMs();
