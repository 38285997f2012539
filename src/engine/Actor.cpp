// Actors: steering, frame animation, blinking, follower chains and the two death rules.
#include "engine/Actor.h"

#include "engine/InputDevice.h"
#include "gfx/FrameSet.h"
#include "gfx/Image.h"

namespace {
// Calls visit for every follower of head. The walk ends where the chain ends or comes back to the
// head, and also where its links loop behind the head: a second pointer at half speed meets the
// walk inside such a loop once every link of the loop has been visited, so a broken chain costs a
// few extra visits instead of hanging the frame.
template <typename Visit> void forEachFollower(Actor& head, Visit visit)
{
    Actor* slow = &head;
    bool moveSlow = false;
    for (Actor* f = head.follower; f && f != &head; f = f->follower) {
        visit(*f);
        if (moveSlow) slow = slow->follower;
        moveSlow = !moveSlow;
        if (f == slow) break;
    }
}
}  // namespace

Actor::Actor(FrameSet* frames) : Sprite(frames)
{
    kind = KindActor;
    collisionMask = 1;
    firstFrame = 0;
    lastFrame = frames ? frames->count() - 1 : 0;
    frameIndex = 0;
    ShowFrame(0);
}

Actor::~Actor()
{
    if (leader) leader->follower = nullptr;
    if (follower) follower->leader = nullptr;
}

void Actor::Move()
{
    if (device) {
        if (device->absolute) {
            SetPosition(static_cast<float>(device->x), static_cast<float>(device->y), 0);
        } else {
            vx = static_cast<float>(speed * device->horizontalDirection);
            vy = static_cast<float>(speed * device->verticalDirection);
        }
    }
    MoveBy(vx, vy, vz);
}

void Actor::Animate()
{
    hitMask = 0;
    if (animating) AnimationStep();
    if (blinking) {
        // ">=" rather than "==": SetBlinkTimes keeps the count, which may then lie past the new cycle.
        if (++blinkCount >= blinkOn + blinkOff) blinkCount = 0;
        visible = blinkCount < blinkOn ? 1 : 0;
    }
    if (!leader && follower) {
        // Every follower is placed relative to the head, not to its predecessor.
        forEachFollower(*this, [this](Actor& f) {
            f.SetPosition(x, y, z);
            f.MoveBy(f.followOffset);
        });
    }
}

void Actor::AnimationStep()
{
    if (leader) return;  // followers are driven by their head
    if (++delayCount <= frameDelay) return;
    delayCount = 0;
    if (++frameIndex > lastFrame) frameIndex = firstFrame;
    ShowFrame(frameIndex);
    if (follower) PassFrameToFollowers();
}

void Actor::PassFrameToFollowers()
{
    forEachFollower(*this, [this](Actor& f) {
        if (!f.followsAnimation) return;
        f.ShowFrame(frameIndex);
        f.frameIndex = frameIndex;
    });
}

void Actor::SetFrameRange(int32_t first, int32_t last)
{
    if (first == firstFrame && last == lastFrame) return;
    const int32_t offset = frameIndex - firstFrame;
    firstFrame = first;
    lastFrame = last;
    frameIndex = offset <= last - first ? first + offset : first;
    ShowFrame(frameIndex);
    if (!leader) PassFrameToFollowers();
}

void Actor::SetBlinkTimes(int32_t on, int32_t off)
{
    blinkOn = on;
    blinkOff = off;
}

void Actor::SetBlinkTime(int32_t n)
{
    blinkOn = n;
    blinkOff = n;
    blinkCount = 0;
}

void Actor::SetBlinking(bool on)
{
    blinking = on ? 1 : 0;
    if (!on) visible = 1;
}

void Actor::Check()
{
    SceneNode::Check();
    if (hit && dieOnHit) dead = 1;
    if (dieOffScreen) {
        const Actor* head = this;
        // Bounded walk: a broken chain that loops must not hang the frame.
        for (int guard = 0; head->leader && guard < 1 << 16; ++guard) head = head->leader;
        const int32_t w = frame ? frame->width : 0, h = frame ? frame->height : 0;
        const int32_t W = target ? target->width : 0, H = target ? target->height : 0;
        if ((head->vx < 0 && ix + w < 0) || (head->vx > 0 && ix - w > W) || (head->vy < 0 && iy + h < 0) ||
            (head->vy > 0 && iy - h > H))
            dead = 1;
    }
}
