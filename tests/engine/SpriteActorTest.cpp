// Sprites and actors: drawing, the box and mask contact tests, animation, blinking, steering,
// follower chains and the death rules.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "EngineTestUtil.h"
#include "engine/Actor.h"
#include "engine/InputDevice.h"

using namespace enginetest;

namespace {
// Places a sprite so that its frame's top-left corner lands on (left, top).
void placeTopLeft(Sprite& s, int left, int top) { s.SetXY(float(left + s.hotX), float(top + s.hotY)); }
}  // namespace

TEST(Sprite, DrawsFrameAtHotSpot)
{
    auto frames = framesOf(makeImage({"ab", "c.", "de"}));  // 2 x 3: hot spot (1, 1)
    Sprite s(frames.get());
    EXPECT_EQ(s.ix, 100);
    EXPECT_EQ(s.iz, 100);
    auto target = canvas(8, 8);
    s.target = target.get();
    s.SetXY(3, 4);
    s.Draw();
    EXPECT_EQ(target->pixelAt(2, 3), 'a');
    EXPECT_EQ(target->pixelAt(3, 3), 'b');
    EXPECT_EQ(target->pixelAt(2, 4), 'c');
    EXPECT_EQ(target->pixelAt(3, 4), 0);  // transparent pixel left the target alone
    EXPECT_EQ(target->pixelAt(3, 5), 'e');

    for (int hide = 0; hide < 2; ++hide) {
        auto clean = canvas(8, 8);
        s.target = clean.get();
        s.visible = hide ? 1 : 0;
        s.dead = hide ? 1 : 0;
        s.Draw();
        for (int i = 0; i < 64; ++i) EXPECT_EQ(clean->pixels[i], 0);
    }
}

TEST(Sprite, ShowFrameTakesIndexAsUnsigned16Bit)
{
    auto frames = solidFrames(10);
    Sprite s(frames.get());
    struct Case {
        int32_t index;
        uint8_t colour;
    };
    for (const Case c : {Case{3, 13}, Case{70000, 10}, Case{65536 + 1, 11}, Case{10, 10}, Case{-65536 + 9, 19}}) {
        s.boundsStale = 0;
        s.ShowFrame(c.index);
        EXPECT_EQ(s.frame->pixels[0], c.colour) << c.index;
        EXPECT_TRUE(s.boundsStale);
    }
}

TEST(Sprite, BoxesThatShareAnEdgeCollide)
{
    auto frames = solidFrames(1, 4, 4);
    Sprite a(frames.get()), b(frames.get());
    struct Case {
        int bx, by;
        bool contact;
    };
    const Case cases[] = {
        {3, 0, true},  {4, 0, false}, {0, 3, true},  {0, 4, false},
        {-3, 0, true}, {-4, 0, false}, {0, -3, true}, {0, -4, false}, {3, 3, true},
    };
    for (const auto& c : cases) {
        placeTopLeft(a, 10, 10);
        placeTopLeft(b, 10 + c.bx, 10 + c.by);
        EXPECT_EQ(a.Collide(b), c.contact) << c.bx << "," << c.by;
        EXPECT_EQ(b.Collide(a), c.contact) << c.bx << "," << c.by;
    }
}

TEST(Sprite, BoundsFollowPositionAndFrame)
{
    auto frames = solidFrames(1, 5, 3);  // hot spot (2, 1)
    Sprite s(frames.get());
    s.SetXY(10, 20);
    s.UpdateBounds();
    EXPECT_EQ(s.boxLeft, 8);
    EXPECT_EQ(s.boxTop, 19);
    EXPECT_EQ(s.boxRight, 12);
    EXPECT_EQ(s.boxBottom, 21);
    EXPECT_EQ(s.imageRight, 12);
    EXPECT_FALSE(s.boundsStale);
    // A narrowed frame box (as the game may set) moves the collision box, not the image rectangle.
    s.frameBoxX0 = 1;
    s.boundsStale = 1;
    s.UpdateBounds();
    EXPECT_EQ(s.boxLeft, 9);
    EXPECT_EQ(s.imageLeft, 8);
}

TEST(Sprite, PixelExactNeedsACommonOpaquePixel)
{
    // A: only its last column opaque in row 1; B: only its first column in row 1.
    auto framesA = framesOf(makeImage({"............", "...........#", "............"}));
    auto framesB = framesOf(makeImage({"............", "#...........", "............"}));
    Sprite a(framesA.get()), b(framesB.get());
    struct Case {
        int bx, by;
        bool exactA, exactB;
        bool contact;
    };
    const Case cases[] = {
        {10, 0, true, true, false},   // rectangles overlap, opaque pixels do not
        {11, 0, true, true, true},    // one pixel in common
        {11, 1, true, true, false},   // same column, other row
        {12, 0, true, true, false},   // rectangles apart
        {10, 0, false, true, true},   // one side not pixel exact: the box decides
        {10, 0, true, false, true},
        {0, 0, true, true, false},
    };
    for (const auto& c : cases) {
        a.pixelExact = c.exactA;
        b.pixelExact = c.exactB;
        placeTopLeft(a, 20, 30);
        placeTopLeft(b, 20 + c.bx, 30 + c.by);
        EXPECT_EQ(a.Collide(b), c.contact) << c.bx << "," << c.by;
        EXPECT_EQ(b.Collide(a), c.contact) << c.bx << "," << c.by;
    }
}

TEST(Sprite, PixelExactWithoutMasksFallsBackToTheBox)
{
    auto withMasks = framesOf(makeImage({"#.", ".."}));
    Sprite a(withMasks.get()), b(withMasks.get());
    a.pixelExact = b.pixelExact = 1;
    placeTopLeft(a, 0, 0);
    placeTopLeft(b, 1, 1);
    EXPECT_FALSE(a.Collide(b));
    // Frames that never went through a frame set's append have no masks.
    auto bare = makeImage({"#.", ".."});
    a.frame = bare.get();
    a.boundsStale = 1;
    EXPECT_TRUE(a.Collide(b));
}

TEST(Sprite, PixelExactAgreesWithPixelComparison)
{
    // Random shapes at every alignment against a plain pixel-by-pixel comparison.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        auto randomImage = [&](int w, int h, int density) {
            std::vector<std::string> rows(h, std::string(w, '.'));
            for (auto& r : rows)
                for (auto& ch : r)
                    if (int(rng() % 100) < density) ch = '#';
            return rows;
        };
        const int wa = 1 + rng() % 20, ha = 1 + rng() % 6, wb = 1 + rng() % 20, hb = 1 + rng() % 6;
        const auto ra = randomImage(wa, ha, 8), rb = randomImage(wb, hb, 8);
        auto fa = framesOf(makeImage(ra)), fb = framesOf(makeImage(rb));
        Sprite a(fa.get()), b(fb.get());
        a.pixelExact = b.pixelExact = 1;
        const int ax = int(rng() % 16), ay = int(rng() % 4), bx = int(rng() % 16), by = int(rng() % 4);
        placeTopLeft(a, ax, ay);
        placeTopLeft(b, bx, by);
        bool expected = false;
        for (int y = 0; y < ha; ++y)
            for (int x = 0; x < wa; ++x) {
                const int u = ax + x - bx, v = ay + y - by;
                if (ra[y][x] == '#' && u >= 0 && u < wb && v >= 0 && v < hb && rb[v][u] == '#') expected = true;
            }
        ASSERT_EQ(a.Collide(b), expected) << "round " << round;
        ASSERT_EQ(b.Collide(a), expected) << "round " << round;
    }
}

TEST(Actor, Defaults)
{
    auto frames = solidFrames(4);
    Actor a(frames.get());
    EXPECT_EQ(a.kind, SceneNode::KindActor);
    EXPECT_EQ(a.collisionMask, 1);
    EXPECT_EQ(a.firstFrame, 0);
    EXPECT_EQ(a.lastFrame, 3);
    EXPECT_EQ(a.frameIndex, 0);
    EXPECT_EQ(a.frame, frames->frame(0));
    EXPECT_EQ(a.speed, 5);
    EXPECT_EQ(a.blinkOn, 1);
    EXPECT_EQ(a.blinkOff, 1);
}

TEST(Actor, AnimationDelay)
{
    struct Case {
        int32_t delay;
        std::vector<int> frames;  // shown after each Animate
    };
    const Case cases[] = {
        {0, {1, 2, 3, 0, 1}},
        {2, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0}},
    };
    for (const auto& c : cases) {
        auto frames = solidFrames(4);
        Actor a(frames.get());
        a.frameDelay = c.delay;
        a.SetAnimating(true);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            a.Animate();
            EXPECT_EQ(a.frame->pixels[0], 10 + c.frames[i]) << "delay " << c.delay << " step " << i;
        }
    }
}

TEST(Actor, AnimationWrapsToFirstFrameOfRange)
{
    auto frames = solidFrames(8);
    Actor a(frames.get());
    a.SetFrameRange(3, 5);
    EXPECT_EQ(a.frameIndex, 3);
    a.SetAnimating(true);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        a.Animate();
        seen.push_back(a.frameIndex);
        EXPECT_EQ(a.frame->pixels[0], 10 + a.frameIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 3, 4}));
    a.SetAnimating(false);
    a.Animate();
    EXPECT_EQ(a.frameIndex, 4);
}

TEST(Actor, SetFrameRangeKeepsPhaseWhenItFits)
{
    struct Case {
        int32_t index;  // within the old range 0..3
        int32_t first, last;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 10, 12, 11},
        {2, 10, 10, 10},
        {3, 10, 13, 13},
        {3, 10, 12, 10},
        {0, 5, 7, 5},
    };
    for (const auto& c : cases) {
        auto frames = solidFrames(16);
        Actor a(frames.get());
        a.SetFrameRange(0, 3);
        a.frameIndex = c.index;
        a.SetFrameRange(c.first, c.last);
        EXPECT_EQ(a.frameIndex, c.expected) << c.first << ".." << c.last << " from " << c.index;
        EXPECT_EQ(a.frame->pixels[0], 10 + c.expected);
    }
}

TEST(Actor, SetFrameRangeToTheSameRangeChangesNothing)
{
    auto frames = solidFrames(8);
    Actor a(frames.get());
    a.SetFrameRange(2, 5);
    a.frameIndex = 4;  // index moved without showing the frame
    a.SetFrameRange(2, 5);
    EXPECT_EQ(a.frameIndex, 4);
    EXPECT_EQ(a.frame->pixels[0], 12);
}

TEST(Actor, Blinking)
{
    auto frames = solidFrames(1);
    Actor a(frames.get());
    a.SetBlinkTimes(3, 2);
    a.SetBlinking(true);
    const int counts[] = {1, 2, 3, 4, 0, 1};
    const bool shown[] = {true, true, false, false, true, true};
    for (int i = 0; i < 6; ++i) {
        a.Animate();
        EXPECT_EQ(a.blinkCount, counts[i]) << i;
        EXPECT_EQ(bool(a.visible), shown[i]) << i;
    }
    a.Animate();
    a.Animate();
    ASSERT_FALSE(a.visible);
    a.SetBlinking(false);
    EXPECT_TRUE(a.visible);
    a.Animate();
    EXPECT_TRUE(a.visible);

    // SetBlinkTime restarts the cycle; 1/1 hides on the first frame and alternates.
    a.SetBlinkTime(1);
    a.SetBlinking(true);
    EXPECT_EQ(a.blinkCount, 0);
    a.Animate();
    EXPECT_FALSE(a.visible);
    a.Animate();
    EXPECT_TRUE(a.visible);
}

TEST(Actor, MoveByVelocityAndDevice)
{
    auto frames = solidFrames(1);
    Actor a(frames.get());
    a.SetPosition(10, 10, 10);
    a.vx = 1.5f;
    a.vy = -2;
    a.vz = 1;
    a.Move();
    EXPECT_FLOAT_EQ(a.x, 11.5f);
    EXPECT_FLOAT_EQ(a.y, 8);
    EXPECT_FLOAT_EQ(a.z, 11);

    KeyboardInput keys(nullptr);
    keys.horizontalDirection = -1;
    keys.verticalDirection = 1;
    a.device = &keys;
    a.speed = 3;
    a.vz = 0;
    a.Move();
    EXPECT_FLOAT_EQ(a.vx, -3);
    EXPECT_FLOAT_EQ(a.vy, 3);
    EXPECT_FLOAT_EQ(a.x, 8.5f);
    EXPECT_FLOAT_EQ(a.y, 11);

    PointerInput pointer;
    pointer.x = 300;
    pointer.y = 65535;
    a.device = &pointer;
    a.vx = a.vy = 0;
    a.Move();
    EXPECT_FLOAT_EQ(a.x, 300);
    EXPECT_FLOAT_EQ(a.y, 65535);
    EXPECT_FLOAT_EQ(a.z, 0);
}

TEST(Actor, FollowersArePlacedRelativeToTheHeadAndCopyItsFrame)
{
    auto frames = solidFrames(4);
    Actor head(frames.get());
    auto* middle = new Actor(frames.get());
    auto* tail = new Actor(frames.get());
    head.follower = middle;
    middle->leader = &head;
    middle->follower = tail;
    tail->leader = middle;
    middle->followOffset = {5, 0};
    tail->followOffset = {0, -7};
    tail->SetFollowsAnimation(true);
    middle->SetAnimating(true);  // followers never animate by themselves

    head.SetPosition(50, 60, 70);
    head.SetAnimating(true);
    head.Animate();
    EXPECT_FLOAT_EQ(middle->x, 55);
    EXPECT_FLOAT_EQ(middle->y, 60);
    EXPECT_FLOAT_EQ(tail->x, 50);
    EXPECT_FLOAT_EQ(tail->y, 53);
    EXPECT_FLOAT_EQ(tail->z, 70);
    EXPECT_EQ(head.frameIndex, 1);
    EXPECT_EQ(tail->frameIndex, 1);
    EXPECT_EQ(tail->frame->pixels[0], 11);
    EXPECT_EQ(middle->frameIndex, 0);  // does not follow the animation

    head.SetFrameRange(2, 3);
    EXPECT_EQ(tail->frameIndex, 3);

    // Deleting a member cuts the chain there.
    delete middle;
    EXPECT_EQ(head.follower, nullptr);
    EXPECT_EQ(tail->leader, nullptr);
    delete tail;
}

TEST(Actor, AChainThatLoopsBehindItsHeadStillPlacesEveryFollower)
{
    // next[i]: the follower of member i (0 is the head, -1 none); the last link points back into
    // the chain behind the head, which a walk that waits for the head would follow for ever.
    const std::vector<std::vector<int>> chains = {
        {1, 1},           // a follower that follows itself
        {1, 2, 1},        // two followers in a loop
        {1, 2, 3, 4, 2},  // a loop of three after a straight link
        {1, 2, 3, 4, 5, 6, 7, 8, 1},
    };
    auto frames = solidFrames(4);
    for (const auto& next : chains) {
        SCOPED_TRACE(next.size());
        std::vector<std::unique_ptr<Actor>> members;
        for (size_t i = 0; i < next.size(); ++i) members.push_back(std::make_unique<Actor>(frames.get()));
        for (size_t i = 0; i < next.size(); ++i) {
            Actor* f = members[size_t(next[i])].get();
            members[i]->follower = f;
            if (!f->leader) f->leader = members[i].get();
            f->followOffset = {float(i), 1};
            f->SetFollowsAnimation(true);
        }
        Actor& head = *members[0];
        head.SetAnimating(true);
        head.SetPosition(40, 30, 5);
        head.Animate();
        head.SetFrameRange(2, 3);
        for (size_t i = 1; i < members.size(); ++i) {
            const Actor& f = *members[i];
            EXPECT_FLOAT_EQ(f.x, 40 + f.followOffset.dx) << "member " << i;
            EXPECT_FLOAT_EQ(f.y, 31) << "member " << i;
            EXPECT_EQ(f.frameIndex, 3) << "member " << i;  // the head's phase in the new range
        }
        // Cut the links before the members go, so that their destructors do not chase the loop.
        for (auto& m : members) m->leader = m->follower = nullptr;
    }
}

TEST(Actor, DiesOnHitOnlyWhenAsked)
{
    auto frames = solidFrames(1);
    Actor a(frames.get());
    a.hit = 1;
    a.Check();
    EXPECT_FALSE(a.dead);
    a.dieOnHit = 1;
    a.Check();
    EXPECT_TRUE(a.dead);
}

TEST(Actor, DiesOffScreenInItsDirectionOfMotion)
{
    auto frames = solidFrames(1, 10, 6);
    auto target = canvas(100, 50);
    struct Case {
        float vx, vy;
        int startX, startY;
        int deathX, deathY;  // ix, iy at which the actor is dead after Check
    };
    const Case cases[] = {
        {1, 0, 105, 20, 111, 20},   // ix - w > W
        {-1, 0, -5, 20, -11, 20},   // ix + w < 0
        {0, 1, 50, 50, 50, 57},     // iy - h > H
        {0, -1, 50, 0, 50, -7},     // iy + h < 0
    };
    for (const auto& c : cases) {
        Actor a(frames.get());
        a.target = target.get();
        a.dieOffScreen = 1;
        a.vx = c.vx;
        a.vy = c.vy;
        a.SetXY(float(c.startX), float(c.startY));
        for (int i = 0; i < 20 && !a.dead; ++i) {
            a.Move();
            a.Check();
        }
        EXPECT_TRUE(a.dead);
        EXPECT_EQ(a.ix, c.deathX);
        EXPECT_EQ(a.iy, c.deathY);
    }

    // Standing still far outside: never dies. A follower uses its head's velocity.
    Actor still(frames.get());
    still.target = target.get();
    still.dieOffScreen = 1;
    still.SetXY(-500, -500);
    still.Check();
    EXPECT_FALSE(still.dead);
    Actor head(frames.get());
    head.vx = -1;
    still.leader = &head;
    still.Check();
    EXPECT_TRUE(still.dead);
    still.leader = nullptr;
}
