// The key guard of opening dialogs.
#include "platform/KeyGuard.h"

KeyGuard::KeyGuard(uint32_t openedAt, const std::set<int>& heldAtOpen) : openedAt_(openedAt)
{
    for (int key : heldAtOpen) refused_[key] = openedAt;
}

bool KeyGuard::down(int key, uint32_t now)
{
    if (auto it = refused_.find(key); it != refused_.end()) {
        const bool repeat = now - it->second < kLostReleaseMs;
        it->second = now;
        if (repeat) return false;
        refused_.erase(it);
    }
    if (accepted_.count(key)) return true;  // an accepted press repeating
    if (now - openedAt_ < kQuietMs) {
        refused_[key] = now;
        return false;
    }
    accepted_.insert(key);
    return true;
}

bool KeyGuard::up(int key)
{
    refused_.erase(key);
    return accepted_.erase(key) > 0;
}
