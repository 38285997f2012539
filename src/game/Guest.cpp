// The guest's walking, catching, drinking and leaving.
#include "game/Guest.h"

#include <cassert>

#include "engine/NumberDisplay.h"
#include "game/BarWorld.h"
#include "game/Glass.h"

Guest::Guest(BarWorld& world, FrameSet* frames, int32_t index, int32_t look) : Actor(frames), world_(world)
{
    target = world.screen;
    assert(index >= 0 && "a negative index would give a lane outside the bar");
    lane = index % bar::kLanes;
    SetPosition(float((index / bar::kLanes) * kSeatSpacing + bar::kDoorX[lane]), float(bar::kWalkY[lane]), 0);
    glass = nullptr;
    walkPhase = (look % 2) != 0;
    stepCounter = (index + look) % 3;
    baseFrame = static_cast<int16_t>(look * 3);
    ShowFrame(baseFrame);
    atBar = false;
}

void Guest::Move()
{
    if (++stepCounter > 3) {
        stepCounter = 0;
        walkPhase = !walkPhase;
    }
    if (glass != nullptr) {
        ShowFrame(baseFrame + 2);
        MoveBy(-1, 0, 0);
    } else {
        ShowFrame(walkPhase ? baseFrame : baseFrame + 1);
        MoveBy(0.5f, 0, 0);
    }
}

int32_t Guest::LeavingScore(uint32_t elapsedMs)
{
    const uint32_t t = elapsedMs == 0 ? 1 : elapsedMs;
    return static_cast<int32_t>(54000u / t) + 10;
}

void Guest::Check()
{
    // Leaving through the door. The guest still runs the rules below in this call and is
    // removed from the lists afterwards.
    if (ix < bar::kDoorX[lane]) {
        if (world_.scoreDisplay != nullptr) {
            const uint32_t since = world_.frameTime - static_cast<uint32_t>(world_.levelStartTime.Get());
            world_.scoreDisplay->Add(LeavingScore(since));
        }
        if (glass != nullptr) glass->dead = 1;
        dead = 1;
    }

    if (ix > bar::kCounterEndX[lane] && !atBar) {
        atBar = true;
        world_.RaiseWarning(bar::Fault::GuestAtBar);
    }

    if (glass != nullptr) {
        if (drinkTimer != 0) {
            --drinkTimer;
        } else {
            // Let the empty glass go just in front of the guest; the guest walks again.
            glass->held = false;
            glass->empty = true;
            glass->SetPosition(x + 7, glass->y, 0);
            glass = nullptr;
            world_.drinkingGuests[lane].Remove(this);
            world_.waitingGuests[lane].PushFront(this);
        }
    }

    // A guest who has just left catches nothing: the glass would stay held, hidden, by a guest
    // no longer in the bar, and the level could never be cleared.
    if (glass == nullptr && !dead) {
        SceneList& glasses = world_.laneGlasses[lane];
        for (SceneNode* node = glasses.First(); node != nullptr; node = glasses.Next()) {
            assert(dynamic_cast<Glass*>(node) != nullptr && "a lane's glass list holds only glasses");
            auto* g = static_cast<Glass*>(node);
            const int32_t d = g->ix - ix;
            if (!g->empty && !g->held && d >= -kCatchReach && d <= kCatchReach) {
                g->held = true;
                glass = g;
                drinkTimer = kDrinkFrames;
                world_.waitingGuests[lane].Remove(this);
                world_.drinkingGuests[lane].PushFront(this);
                break;
            }
        }
    }
}
