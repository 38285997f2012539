// Filing and discarding the bar's guests and glasses, and the warning every actor can raise.
#include "game/BarWorld.h"

#include "game/Bartender.h"

void BarWorld::AddToBar(bar::ActorKind kind, SceneNode* actor, int32_t lane)
{
    // MakeOnBar has already released its pointer when it calls this, so it tests the lane first;
    // an actor refused here stays with the caller.
    if (lane < 0 || lane >= bar::kLanes || actor == nullptr) return;
    switch (kind) {
    case bar::ActorKind::Guest:
        allActors.PushBack(actor);
        waitingGuests[lane].PushFront(actor);
        break;
    case bar::ActorKind::Glass:
        allActors.PushFront(actor);
        // Guest::Check searches from the front, so of two glasses within reach the newest is
        // caught.
        laneGlasses[lane].PushFront(actor);
        break;
    }
}

void BarWorld::ClearBar()
{
    allActors.Clear();
    for (int lane = 0; lane < bar::kLanes; ++lane) {
        waitingGuests[lane].Clear();
        drinkingGuests[lane].Clear();
        laneGlasses[lane].Clear();
    }
}

void BarWorld::PlayEffect(int waveId) const
{
    // Calling an empty std::function would throw.
    if (playEffect) playEffect(waveId);
}

void BarWorld::RaiseWarning(bar::Fault why)
{
    // Must precede setting the flag below, or no fault would be recorded.
    if (!warningThisFrame) fault = why;
    if (bartender != nullptr) {
        bartender->warned = true;
        bartender->warningPending = true;
    }
    // Also makes Bartender::Check keep a pending glass for a later frame.
    warningThisFrame = true;
    PlayEffect(bar::kSoundWarning);
}
