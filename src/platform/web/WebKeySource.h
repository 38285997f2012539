// Keys from the page: the page's key handlers queue downs and ups (as virtual-key codes), and
// every query first takes what was queued into the held-and-pressed record.
#pragma once
#include "platform/KeyLatch.h"
#include "platform/KeySource.h"

class WebKeySource : public KeySource {
public:
    bool keyState(int key) override;
    // The tab is visible and the page has the focus.
    bool windowInFront() override;

private:
    void drain();
    KeyLatch latch_;
};
