// A simple greedy bartender that plays the headless session by itself.
#pragma once

class HeadlessSession;

struct Plan {
    int key = 0;  // 0: nothing this frame
};

// What to press in the coming frame, from the bar as the last frame left it; arrows at most every
// second frame (`framesSinceArrow`).
Plan Decide(HeadlessSession& session, int framesSinceArrow);
