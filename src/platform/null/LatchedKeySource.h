// Keys pressed and released by tests and the headless runner.
#pragma once
#include "platform/KeyLatch.h"
#include "platform/KeySource.h"

// Passes presses and releases to a KeyLatch and answers keyState() from its query(), while
// isHeld() looks at the latch through a const call. The in-front flag is separate: clearing it
// releases no key.
class LatchedKeySource : public KeySource {
public:
    void press(int key) { latch_.press(key); }
    void release(int key) { latch_.release(key); }
    void releaseAll() { latch_.releaseAll(); }
    void setInFront(bool inFront) { inFront_ = inFront; }
    bool isHeld(int key) const { return latch_.isHeld(key); }

    bool keyState(int key) override { return latch_.query(key); }
    bool windowInFront() override { return inFront_; }

private:
    KeyLatch latch_;
    bool inFront_ = true;
};
