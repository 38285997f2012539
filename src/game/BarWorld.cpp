// The bar's process-wide lists and the operations that file and discard guests and glasses.
#include "game/BarWorld.h"

#include "game/Bartender.h"

namespace bar {

SceneList allActors;
SceneList waitingGuests[kLanes];
SceneList drinkingGuests[kLanes];
SceneList laneGlasses[kLanes];
Bartender* bartender = nullptr;
NumberDisplay* scoreDisplay = nullptr;
CheckedCounter levelStartTime;
bool warningThisFrame = false;
Clock* clock = nullptr;
std::function<void(int)> playEffect;

void AddToBar(ActorKind kind, SceneNode* actor, int32_t lane)
{
    if (lane < 0 || lane >= kLanes || actor == nullptr) return;
    switch (kind) {
    case ActorKind::Guest:
        allActors.PushBack(actor);
        waitingGuests[lane].PushFront(actor);
        break;
    case ActorKind::Glass:
        allActors.PushFront(actor);
        laneGlasses[lane].PushFront(actor);
        break;
    }
}

void ClearBar()
{
    allActors.Clear();
    for (int lane = 0; lane < kLanes; ++lane) {
        waitingGuests[lane].Clear();
        drinkingGuests[lane].Clear();
        laneGlasses[lane].Clear();
    }
}

void ResetWorld()
{
    ClearBar();
    bartender = nullptr;
    scoreDisplay = nullptr;
    levelStartTime.Set(0);
    warningThisFrame = false;
    clock = nullptr;
    playEffect = nullptr;
}

void PlayEffect(int waveId)
{
    if (playEffect) playEffect(waveId);
}

void RaiseWarning()
{
    if (bartender != nullptr) {
        bartender->warned = true;
        bartender->warningPending = true;
    }
    warningThisFrame = true;
    PlayEffect(kSoundWarning);
}

}  // namespace bar
