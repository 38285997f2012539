// A controller source for tests: hands out the events queued on it at the next poll.
#pragma once
#include <vector>

#include "platform/Gamepad.h"

class ScriptedGamepad : public GamepadSource {
public:
    void poll(std::vector<PadEvent>& events) override
    {
        ++polls;
        events.insert(events.end(), pending.begin(), pending.end());
        pending.clear();
    }
    void push(const PadEvent& event) { pending.push_back(event); }

    std::vector<PadEvent> pending;
    int polls = 0;
};
