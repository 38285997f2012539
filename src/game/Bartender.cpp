// The bartender's tap, lane change and pouring.
#include "game/Bartender.h"

#include "engine/InputDevice.h"
#include "game/BarWorld.h"
#include "game/Glass.h"

Bartender::Bartender(BarWorld& world, FrameSet* frames) : Actor(frames), glassFrames(frames), world_(world)
{
    target = world.screen;
    ShowPose(PoseStanding);
    ResetForLevel();
}

void Bartender::ResetForLevel()
{
    pendingGlassLane = -1;
    lane = 0;
    tapping = false;
    tapStep = 0;
    heldStep = 0;
    warned = false;
    levelDone = false;
    warningPending = false;
}

void Bartender::ShowPose(int32_t frame)
{
    ShowFrame(frame);
    pose_ = frame;
}

void Bartender::Move()
{
    if (device == nullptr) return;
    InputDevice& in = *device;

    // Starting the tap consumes the press, and with it an arrow step of the same frame.
    if (!tapping && in.button1Pressed) {
        in.ResetInput();
        tapping = true;
        tapStep = 0;
    }

    if (tapping) {
        if (tapStep == 0 || tapStep == 1) {
            ShowPose(PoseTapA);
            SetPosition(bar::kTapPoseA[lane].x, bar::kTapPoseA[lane].y, 0);
        }
        if (tapStep >= 2 && tapStep <= 4) {
            ShowPose(PoseTapB);
            SetPosition(bar::kTapPoseB[lane].x, bar::kTapPoseB[lane].y, 0);
        }
        // The count waits while SPACE is held, but only before the first count.
        if (!in.button1Held || tapStep > 0) ++tapStep;
        if (tapStep > 4) {
            tapping = false;
            pendingGlassLane = lane;
        }
    } else {
        ShowPose(PoseStanding);
        SetPosition(bar::kStandAt[lane].x, bar::kStandAt[lane].y, 0);
    }

    // A step pressed during the tap is kept and applied in the frame the tap ends, after the glass
    // has been given the old lane. Down is tested first, so it wins over up.
    const int32_t v = in.verticalStep;
    if (v != 0 && tapping) heldStep = v;
    if (!tapping && (v > 0 || heldStep > 0)) {
        heldStep = 0;
        lane = (lane + 1 == bar::kLanes) ? 0 : lane + 1;
    } else if (!tapping && (v < 0 || heldStep < 0)) {
        heldStep = 0;
        lane = (lane == 0) ? bar::kLanes - 1 : lane - 1;
    }
}

void Bartender::Check()
{
    if (pendingGlassLane != -1 && !world_.warningThisFrame) {
        world_.MakeOnBar<Glass>(bar::ActorKind::Glass, pendingGlassLane, world_, glassFrames, pendingGlassLane);
        world_.PlayEffect(bar::kSoundPour);
        pendingGlassLane = -1;
    }
    if (warned) ShowPose(PoseWarning);
    if (levelDone) ShowPose(PoseCheering);
}
