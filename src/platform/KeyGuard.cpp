// The key guard of opening dialogs.
#include "platform/KeyGuard.h"

KeyGuard::KeyGuard(uint32_t openedAt, const std::map<int, uint32_t>& lastSeenAtOpen, uint32_t quietMs)
    : openedAt_(openedAt), quietMs_(quietMs), refused_(lastSeenAtOpen)
{
}

bool KeyGuard::down(int key, uint32_t now)
{
    if (accepted_.count(key)) return true;  // an accepted press repeating
    // Keys hammered in turn each come back more slowly than a single one: until every refused
    // key has rested, no key counts.
    bool restless = now - openedAt_ < quietMs_;
    for (const auto& [other, at] : refused_) restless = restless || now - at < kRestMs;
    if (restless) {
        refused_[key] = now;
        return false;
    }
    refused_.clear();
    accepted_[key] = false;
    return true;
}

bool KeyGuard::up(int key, uint32_t now)
{
    if (auto it = refused_.find(key); it != refused_.end()) {
        it->second = now;
        return false;
    }
    return accepted_.erase(key) > 0;
}

bool KeyGuard::take(int key)
{
    auto it = accepted_.find(key);
    if (it == accepted_.end() || it->second) return false;
    it->second = true;
    return true;
}
