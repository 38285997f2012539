// A beer glass on a counter: slides full towards the door, is held by a drinking guest, slides
// back empty, falls off the tap end or breaks; every broken glass raises one warning.
#pragma once
#include <cstdint>

#include "engine/Actor.h"

class BarWorld;
class FrameSet;

class Glass : public Actor {
public:
    // Frames of the bartender's set.
    enum Picture : int32_t { PictureFull = 5, PictureEmpty = 6, PictureBrokenFull = 7, PictureBrokenEmpty = 8 };

    // A full glass at the pouring place of `lane`.
    Glass(BarWorld& world, FrameSet* frames, int32_t lane);
    ~Glass() override = default;

    void Move() override;
    void Check() override;
    // Not drawn in the frame it is poured: the mug is still the one in the bartender's hand.
    void Draw() override;

    bool empty = false;     // drunk; slides back towards the bartender
    bool held = false;      // a guest holds it: hidden and still
    int32_t lane = 0;
    int32_t fallTimer = 0;  // frames left before a falling glass breaks
    bool broken = false;
    bool warnedOnce = false;
    bool falling = false;   // an empty glass that went past the tap end of the lane
    bool inHand = true;     // poured and not moved yet (drawing only)

private:
    BarWorld& world_;
};
