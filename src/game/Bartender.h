// The player's figure: jumps between the four lanes, taps beer with SPACE, pours the glass of a
// finished tap into his lane and shows the warning and cheering poses.
#pragma once
#include <cstdint>

#include "engine/Actor.h"

class BarWorld;
class FrameSet;

class Bartender : public Actor {
public:
    // Frames of the bartender's set.
    enum Pose : int32_t { PoseTapA = 0, PoseTapB = 1, PoseWarning = 2, PoseCheering = 3, PoseStanding = 4 };

    // `frames` is the set of his poses, which the glasses he pours use as well.
    Bartender(BarWorld& world, FrameSet* frames);
    ~Bartender() override = default;

    // Standing in lane 0, no tap, no pending glass, no warning or cheering.
    void ResetForLevel();
    // Input: the tap (SPACE) and the lane change (arrows); reads `device`.
    void Move() override;
    // Pours a pending glass unless a warning happened this frame, then the outcome poses.
    void Check() override;

    // The frame he shows now (0 to 4).
    int32_t shownPose() const { return pose_; }

    int32_t pendingGlassLane = -1;  // lane whose glass is still to be poured, -1 none
    bool warned = false;            // shows the warning pose; the warning is not yet processed
    bool levelDone = false;         // the bar was cleared; shows the cheering pose
    bool warningPending = false;    // a warning asks for the freeze
    int32_t lane = 0;
    int32_t heldStep = 0;  // a vertical step pressed during a tap, applied when the tap ends
    int32_t tapStep = 0;   // frames counted since SPACE was released during the tap
    bool tapping = false;
    FrameSet* glassFrames = nullptr;

private:
    void ShowPose(int32_t frame);
    BarWorld& world_;
    int32_t pose_ = PoseStanding;
};
