// The bar's shared state that every actor reaches (the actor lists, the bartender, the score
// display, the level start time, the warning flag of the frame) and the lane tables.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/CheckedCounter.h"
#include "engine/SceneNode.h"

class Bartender;
class Image;
class NumberDisplay;

namespace bar {

constexpr int kLanes = 4;

// Lane geometry (frame-buffer pixels, hot-spot positions).
struct Point {
    float x, y;
};
constexpr int32_t kDoorX[kLanes] = {80, 65, 55, 42};          // guests start here and leave below it
constexpr int32_t kWalkY[kLanes] = {52, 91, 135, 187};        // guests' walking line
constexpr int32_t kCounterEndX[kLanes] = {300, 305, 310, 315};  // a guest beyond it raises a warning
constexpr Point kPourAt[kLanes] = {{300, 68}, {305, 109}, {310, 155}, {315, 209}};
constexpr int32_t kGlassLeftEnd[kLanes] = {65, 53, 41, 30};    // a full glass breaks below it
constexpr int32_t kGlassRightEnd[kLanes] = {305, 310, 315, 320};
constexpr Point kStandAt[kLanes] = {{320, 75}, {326, 114}, {332, 162}, {338, 210}};
constexpr Point kTapPoseA[kLanes] = {{327, 77}, {335, 115}, {348, 164}, {360, 214}};
constexpr Point kTapPoseB[kLanes] = {{315, 75}, {321, 114}, {327, 162}, {333, 210}};

// Effect sounds (WAVE resources).
constexpr int kSoundLevelCleared = 228;
constexpr int kSoundWarning = 229;
constexpr int kSoundPour = 230;

enum class ActorKind { Guest, Glass };
// What raised a warning: a full mug broke at the left end, a guest reached the bartender's end,
// an empty mug fell off the right end.
enum class Fault { None, MugBroke, GuestAtBar, EmptyMugFell };

}  // namespace bar

// The bar's state that every guest, glass and the bartender reach: the thirteen actor lists, the
// bartender, the score display, the level start time and the warning flag of the frame. The game
// owns one and hands it to each actor it makes.
class BarWorld {
public:
    BarWorld() = default;
    ~BarWorld() { ClearBar(); }
    BarWorld(const BarWorld&) = delete;
    BarWorld& operator=(const BarWorld&) = delete;

    // Files a guest (back of allActors, front of waitingGuests[lane]) or a glass (front of
    // allActors and of laneGlasses[lane]). Other lanes do nothing.
    void AddToBar(bar::ActorKind kind, SceneNode* actor, int32_t lane);
    // Makes an actor and files it as AddToBar does, the lists owning it; a lane that does not
    // exist makes none (null).
    template <typename Actor, typename... Args>
    Actor* MakeOnBar(bar::ActorKind kind, int32_t lane, Args&&... args)
    {
        if (lane < 0 || lane >= bar::kLanes) return nullptr;
        auto actor = std::make_unique<Actor>(std::forward<Args>(args)...);
        Actor* made = actor.get();
        AddToBar(kind, actor.release(), lane);
        return made;
    }
    // Empties all thirteen lists, which deletes every guest and glass.
    void ClearBar();
    // Plays an effect through playEffect when one is set.
    void PlayEffect(int waveId) const;
    // Raises a warning: the bartender's warning pose and freeze request, and the warning sound.
    // The first one of a frame is the fault the warning names.
    void RaiseWarning(bar::Fault why);

    // Every guest and glass; glasses are pushed at the front, guests at the back.
    SceneList allActors;
    SceneList waitingGuests[bar::kLanes];   // per lane, guests walking towards the bar
    SceneList drinkingGuests[bar::kLanes];  // per lane, guests holding a glass
    SceneList laneGlasses[bar::kLanes];     // per lane, every glass: full, empty, falling, broken

    Bartender* bartender = nullptr;       // owned by the game
    NumberDisplay* scoreDisplay = nullptr;  // owned by the game
    CheckedCounter levelStartTime;          // the rules' time (GameLoop::frameTime) of the last set-up
    bool warningThisFrame = false;          // a warning happened in the current play frame
    bar::Fault fault = bar::Fault::None;    // what raised the last warning
    uint32_t frameTime = 0;                 // the rules' time of the frame being played (ms)
    Image* screen = nullptr;                // where every actor draws
    // Plays an effect asynchronously (the game routes it to the sound device; tests record it).
    std::function<void(int waveId)> playEffect;
};
