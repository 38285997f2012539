// A sprite with behaviour: frame animation over a range, blinking, velocity, steering by an input
// device, a chain of followers, and death on hit or on leaving the picture.
#pragma once
#include <cstdint>

#include "engine/Sprite.h"

class InputDevice;

class Actor : public Sprite {
public:
    // Kind 1, collision mask 1, range 0 .. count - 1 on frame 0, blink times 1 and 1.
    explicit Actor(FrameSet* frames);
    // Cuts the follower chain at this actor.
    ~Actor() override;

    void Move() override;     // steering and velocity
    void Animate() override;  // clears hitMask, animation step, blink step, places followers
    void Check() override;    // age tick, hit rule, off-screen rule

    void SetAnimating(bool on) { animating = on ? 1 : 0; }
    // A running animation keeps its phase when the new range is long enough.
    void SetFrameRange(int32_t first, int32_t last);
    void SetBlinkTimes(int32_t on, int32_t off);  // keeps the blink count
    void SetBlinkTime(int32_t n);                 // both times n, count 0
    void SetBlinking(bool on);                    // switching off makes the actor visible
    void SetFollowsAnimation(bool on) { followsAnimation = on ? 1 : 0; }

    uint8_t hit = 0;  // set by the collision pass, never cleared by the engine
    uint8_t dieOffScreen = 0;
    uint8_t dieOnHit = 0;
    float vx = 0, vy = 0, vz = 0;
    InputDevice* device = nullptr;
    int32_t speed = 5;
    Vec2 followOffset;
    uint8_t followsAnimation = 0;
    Actor* leader = nullptr;
    Actor* follower = nullptr;
    uint8_t animating = 0;
    int32_t frameDelay = 0;
    int32_t delayCount = 0;
    int32_t frameIndex = 0;
    int32_t firstFrame = 0, lastFrame = 0;
    uint8_t blinking = 0;
    int32_t blinkOn = 1, blinkOff = 1;
    int32_t blinkCount = 0;

protected:
    void AnimationStep();
    // Every follower with followsAnimation shows this actor's frame index and takes it.
    void PassFrameToFollowers();
};
