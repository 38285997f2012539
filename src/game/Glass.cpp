// The glass's sliding, catching by the bartender, falling and breaking.
#include "game/Glass.h"

#include <cassert>

#include "game/BarWorld.h"
#include "game/Bartender.h"

Glass::Glass(BarWorld& world, FrameSet* frames, int32_t lane_) : Actor(frames), lane(lane_), world_(world)
{
    target = world.screen;
    assert(lane >= 0 && lane < bar::kLanes);
    SetPosition(bar::kPourAt[lane].x, bar::kPourAt[lane].y, 0);
    ShowFrame(PictureFull);
}

void Glass::Move()
{
    inHand = false;
    if (broken) return;
    if (falling) {
        MoveBy(0, 4, 0);
    } else if (held) {
        visible = 0;
    } else {
        visible = 1;
        MoveBy(empty ? 2.0f : -4.0f, 0, 0);
    }
}

void Glass::Draw()
{
    if (!inHand) Actor::Draw();
}

void Glass::Check()
{
    // The ends are compared as unsigned numbers, as the lane tables are.
    const uint32_t ux = static_cast<uint32_t>(ix);
    if (!broken && ux < static_cast<uint32_t>(bar::kGlassLeftEnd[lane])) broken = true;

    const int32_t rightEnd = bar::kGlassRightEnd[lane];
    if (empty && !broken && !falling && ux > static_cast<uint32_t>(rightEnd - 20)) {
        // Caught by the bartender standing in the lane, even in the middle of a tap.
        if (world_.bartender != nullptr && world_.bartender->lane == lane) dead = 1;
        if (!dead && ux > static_cast<uint32_t>(rightEnd)) {
            falling = true;
            fallTimer = 10;
        }
    }

    // The countdown starts in the frame the fall begins: 9 frames of falling, broken in the ninth.
    if (falling) {
        --fallTimer;
        if (fallTimer == 0) {
            falling = false;
            broken = true;
        }
    }

    if (broken) {
        if (!warnedOnce) {
            warnedOnce = true;
            world_.RaiseWarning(empty ? bar::Fault::EmptyMugFell : bar::Fault::MugBroke);
        }
        ShowFrame(empty ? PictureBrokenEmpty : PictureBrokenFull);
    } else {
        ShowFrame(empty ? PictureEmpty : PictureFull);
    }
}
