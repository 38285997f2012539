// A guest: walks from the door towards the bar, catches a full glass in reach, is pushed back
// while drinking, then returns the empty glass or leaves through the door and scores.
#pragma once
#include <cstdint>

#include "engine/Actor.h"

class BarWorld;
class FrameSet;
class Glass;

class Guest : public Actor {
public:
    static constexpr int32_t kDrinkFrames = 60;
    static constexpr int32_t kCatchReach = 3;  // a glass within +-3 pixels of ix is caught
    static constexpr int32_t kSeatSpacing = 35;  // pixels between the guests of one lane

    // Guest `index` of the level (lane index mod 4, the (index div 4)-th of its lane) in `look`
    // (0 to 4; frames look * 3 .. look * 3 + 2 of the guest set).
    Guest(BarWorld& world, FrameSet* frames, int32_t index, int32_t look);
    ~Guest() override = default;

    void Move() override;
    void Check() override;

    // The points for leaving after `elapsedMs` since the level was set up: 54000 / t + 10. A zero
    // difference counts as 1 ms instead of dividing by zero.
    static int32_t LeavingScore(uint32_t elapsedMs);

    int32_t lane = 0;
    int32_t stepCounter = 0;  // frames since the walking picture last changed, 0 to 3
    int32_t drinkTimer = 0;   // frames of drinking left
    Glass* glass = nullptr;   // the glass held, or none
    bool walkPhase = false;   // which walking picture is shown
    int16_t baseFrame = 0;    // look * 3
    bool atBar = false;       // reached the end of the counter and raised its warning

private:
    BarWorld& world_;
};
