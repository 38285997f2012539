// A scene node that shows one frame of a frame set at its hot spot and tests itself for contact
// with another sprite, by boxes and, when both ask for it, by collision masks.
#pragma once
#include <cstdint>

#include "engine/SceneNode.h"

class FrameSet;

class Sprite : public SceneNode {
public:
    // The set must hold at least one frame; it is not owned. Starts at (100, 100, 100) on frame 0.
    explicit Sprite(FrameSet* frames);
    ~Sprite() override = default;

    void Draw() override;

    // Poses the sprite on frame `index` of its set (taken as unsigned 16-bit; out of range shows
    // frame 0). Does not touch an actor's frame index.
    void ShowFrame(int32_t index);
    // True when the two sprites touch; edges that meet count as contact.
    bool Collide(Sprite& other);
    // Recomputes the screen box and image rectangle when `boundsStale` is set.
    void UpdateBounds();

    uint8_t visible = 1;
    Image* frame = nullptr;
    // Collision box on the screen, inclusive; valid after UpdateBounds.
    int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    // Screen rectangle covered by the frame, inclusive; valid after UpdateBounds.
    int32_t imageLeft = 0, imageTop = 0, imageRight = 0, imageBottom = 0;
    uint8_t pixelExact = 0;
    FrameSet* frameSet = nullptr;
    // Copied from the frame by ShowFrame.
    int32_t hotX = 0, hotY = 0;
    int32_t frameBoxX0 = 0, frameBoxY0 = 0, frameBoxX1 = 0, frameBoxY1 = 0;
};
