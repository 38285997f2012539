// Stages: freeze counts, activation and filing, draw order, purging and the collision matrix.
#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "engine/Actor.h"
#include "engine/Stage.h"

using namespace enginetest;

namespace {
// An Actor that counts its OnHit calls and, if given a counter, adds one to it on destruction. The
// counter is borrowed, so it has to outlive the actor; with the default null the destructor counts
// nothing.
struct CountingActor : Actor {
    CountingActor(FrameSet* f, int group_, int* destroyedCount = nullptr) : Actor(f), destroyed(destroyedCount)
    {
        group = group_;
        target = nullptr;
    }
    ~CountingActor() override
    {
        if (destroyed) ++*destroyed;
    }
    void OnHit(SceneNode& other) override
    {
        // The base handler still runs, so counting is added to Actor's own reaction to a hit and
        // does not replace it.
        Actor::OnHit(other);
        ++hits;
    }
    int hits = 0;
    int* destroyed;
};
}  // namespace

TEST(Stage, NewStageSkipsItsFirstUpdate)
{
    Stage stage;
    EXPECT_TRUE(stage.frozen);
    // A new stage behaves as if frozen with a count of 0: this call only clears the flag, and
    // FrameCount stays at 0 until the next one.
    stage.Update();
    EXPECT_FALSE(stage.frozen);
    EXPECT_EQ(stage.FrameCount, 0u);
    stage.Update();
    EXPECT_EQ(stage.FrameCount, 1u);
    EXPECT_EQ(stage.getFrameCount(), 1u);
}

TEST(Stage, FreezeSkipsNPlusOneUpdates)
{
    // With n = 40, updates 1 to 40 leave the flag set, the 41st clears it without counting a
    // frame, and the 42nd is the first to raise FrameCount.
    for (int32_t n : {0, 1, 40}) {
        Stage stage;
        stage.Update();  // the construction freeze
        stage.Freeze(n);
        for (int i = 0; i < n; ++i) {
            stage.Update();
            EXPECT_TRUE(stage.frozen) << n << " update " << i + 1;
        }
        stage.Update();  // the (n + 1)-th skipped update clears the flag
        EXPECT_FALSE(stage.frozen) << n;
        EXPECT_EQ(stage.FrameCount, 0u) << n;
        stage.Update();
        EXPECT_EQ(stage.FrameCount, 1u) << n;
    }
}

TEST(Stage, FrameCountStopsAtTheTop)
{
    Stage stage;
    stage.Update();
    // One below the maximum: the first update after this reaches 0xFFFFFFFF, and the second has to
    // stay there instead of wrapping to 0.
    stage.setFrameCount(0xFFFFFFFEu);
    stage.Update();
    stage.Update();
    EXPECT_EQ(stage.FrameCount, 0xFFFFFFFFu);
}

TEST(Stage, ActivationFilesByKindAndGroup)
{
    Stage stage;
    auto frames = solidFrames(1);
    auto* other = new Probe(1, 10);
    other->group = 3;
    auto* actor = new CountingActor(frames.get(), 2);
    auto* display = new Probe(3, 10);
    display->kind = SceneNode::KindNumber;
    auto* odd = new Probe(4, 10);
    // A kind with no list of its own; activation rewrites it to KindFiledOther, just as it does
    // for the plain probe of kind 0.
    odd->kind = 17;
    for (SceneNode* n : {static_cast<SceneNode*>(other), static_cast<SceneNode*>(actor), static_cast<SceneNode*>(display),
                         static_cast<SceneNode*>(odd)})
        stage.AddNode(n);
    EXPECT_EQ(stage.pending.Count(), 4);
    EXPECT_EQ(stage.nodes.Count(), 0);
    EXPECT_EQ(other->kind, 0);  // filing happens on activation

    stage.ActivatePending();
    EXPECT_EQ(stage.pending.Count(), 0);
    EXPECT_EQ(stage.nodes.Count(), 4);
    EXPECT_EQ(other->kind, SceneNode::KindFiledOther);
    EXPECT_EQ(odd->kind, SceneNode::KindFiledOther);
    EXPECT_EQ(stage.groupList(5, 3).First(), other);
    EXPECT_EQ(stage.actorList(2).First(), actor);
    EXPECT_EQ(stage.groupList(3, 0).First(), display);
    EXPECT_EQ(stage.groupList(5, 0).First(), odd);
    // Once filed, a node can be reached through both stage.nodes and its group list, and its count
    // stands at 2.
    for (SceneNode* n : {static_cast<SceneNode*>(other), static_cast<SceneNode*>(actor)}) EXPECT_EQ(n->refCount, 2);
}

TEST(Stage, EqualDepthActivatedLaterIsDrawnFirst)
{
    std::vector<std::string> log;
    Stage stage;
    stage.AddNode(new Probe(1, 100, &log));
    stage.AddNode(new Probe(2, 100, &log));
    stage.AddNode(new Probe(3, 300, &log));
    stage.ActivatePending();
    // A second batch, to show that the rule for equal depths also holds between activations: node
    // 4 goes ahead of 2 and 1 but stays behind the deeper node 3.
    stage.AddNode(new Probe(4, 100, &log));
    stage.ActivatePending();
    stage.Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"D3", "D4", "D2", "D1"}));
}

TEST(Stage, UpdateOrderAndDeathDuringCheck)
{
    std::vector<std::string> log;
    bool destroyed = false;
    Stage stage;
    stage.Update();  // the construction freeze
    auto* mortal = new Probe(1, 100, &log, &destroyed);
    mortal->lifetime = 0;
    stage.AddNode(mortal);
    stage.AddNode(new Probe(2, 50, &log));
    // Nodes still pending are activated within this same update. Each node then logs its M and A
    // together, and the C entries follow only after all nodes have done so.
    stage.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"M1", "A1", "M2", "A2", "C1", "C2"}));
    // Reading through the pointer is still valid here, because a dead node is left out of drawing
    // at once but destroyed only in the following update.
    EXPECT_TRUE(mortal->dead);
    log.clear();
    stage.Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"D2"}));
    EXPECT_FALSE(destroyed);
    log.clear();
    stage.Update();
    EXPECT_TRUE(destroyed);  // released at the start of the next Update
    EXPECT_EQ(log, (std::vector<std::string>{"M2", "A2", "C2"}));
}

TEST(Stage, FrozenUpdateDoesNothing)
{
    std::vector<std::string> log;
    Stage stage;
    stage.AddNode(new Probe(1, 0, &log));
    stage.Update();
    EXPECT_TRUE(log.empty());
    // A frozen update does not even activate, so the added node is still waiting.
    EXPECT_EQ(stage.nodes.Count(), 0);
}

TEST(Stage, ResetAndDestructionReleaseEverything)
{
    int destroyed = 0;
    // Declared outside the inner block so that the frames outlive the stage and the actors that
    // use them.
    auto frames = solidFrames(1);
    {
        Stage stage;
        stage.AddNode(new CountingActor(frames.get(), 0, &destroyed));
        stage.ActivatePending();
        stage.AddNode(new CountingActor(frames.get(), 1, &destroyed));
        // One actor is active and one still pending at this point; Reset has to release both,
        // which gives the count of 2.
        stage.Reset();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(stage.nodes.Count(), 0);
        EXPECT_EQ(stage.actorList(0).Count(), 0);
        stage.AddNode(new CountingActor(frames.get(), 0, &destroyed));
        stage.AddNode(new CountingActor(frames.get(), 5, &destroyed));
        stage.ActivatePending();
        stage.AddNode(new CountingActor(frames.get(), 5, &destroyed));
    }
    // The 2 from Reset plus 3 from the stage's destructor: two active actors and one that was
    // never activated.
    EXPECT_EQ(destroyed, 5);
}

TEST(Stage, CollisionMatrix)
{
    // Each row pairs a group with the bits of the groups it is tested against, and a tested
    // contact calls OnHit on both actors. A group tested against itself meets every pair twice,
    // once from each side: with three actors, each is in 2 pairs and gets 2 x 2 = 4 hits. In the
    // 0-1 and 1-1 case, a group 1 actor gets 1 hit from group 0 and 2 from its neighbour, 3 in
    // all.
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> rows;
        std::vector<int> groups;  // one overlapping actor per entry
        std::vector<int> hits;    // expected OnHit calls per actor
    };
    const Case cases[] = {
        {"group with itself", {{2, 1u << 2}}, {2, 2, 2}, {4, 4, 4}},
        {"bit below the row's group", {{3, 1u << 1}}, {1, 3, 3}, {0, 0, 0}},
        {"all zero", {}, {0, 0, 1}, {0, 0, 0}},
        {"two groups", {{0, 1u << 1}}, {0, 1, 1}, {2, 1, 1}},
        {"groups 0-1 and 1 with itself", {{0, 1u << 1}, {1, 1u << 1}}, {0, 1, 1}, {2, 3, 3}},
        {"high groups", {{14, 1u << 15}}, {14, 15, 0}, {1, 1, 0}},
        {"bits above 15 ignored", {{0, 1u << 16}}, {0, 0}, {0, 0}},
    };
    auto frames = solidFrames(1, 8, 8);
    for (const auto& c : cases) {
        Stage stage;
        // Uses up the construction freeze, so that the single update further down both activates
        // the actors and runs the collisions exactly once.
        stage.Update();
        for (auto [g, bits] : c.rows) stage.collisionMatrix[g] = bits;
        std::vector<CountingActor*> actors;
        for (size_t i = 0; i < c.groups.size(); ++i) {
            auto* a = new CountingActor(frames.get(), c.groups[i]);
            // Steps of one pixel keep the 8 x 8 actors overlapping, so a count of 0 can only come
            // from the matrix.
            a->SetPosition(20 + float(i), 20, 100 + float(i));
            actors.push_back(a);
            stage.AddNode(a);
        }
        stage.Update();
        for (size_t i = 0; i < actors.size(); ++i) {
            EXPECT_EQ(actors[i]->hits, c.hits[i]) << c.name << " actor " << i;
            EXPECT_EQ(bool(actors[i]->hit), c.hits[i] > 0) << c.name << " actor " << i;
        }
    }
}

TEST(Stage, CollisionNeedsSharedMaskBitAndContact)
{
    auto frames = solidFrames(1, 8, 8);
    Stage stage;
    stage.Update();
    stage.collisionMatrix[0] = 1;
    auto* a = new CountingActor(frames.get(), 0);
    auto* b = new CountingActor(frames.get(), 0);
    auto* far = new CountingActor(frames.get(), 0);
    // The two actors overlap, but this mask has no bit in common with the one a was built with, so
    // the first check yields no hits.
    b->collisionMask = 2;
    a->SetXY(10, 10);
    b->SetXY(12, 12);
    far->SetXY(200, 10);
    stage.AddNode(a);
    stage.AddNode(b);
    stage.AddNode(far);
    stage.Update();
    EXPECT_EQ(a->hits + b->hits + far->hits, 0);
    // Adding bit 0 gives the masks a common bit. The pair is then met from both sides of group 0,
    // hence 2 hits each, while the distant actor still gets none.
    b->collisionMask = 3;
    stage.Update();
    EXPECT_EQ(a->hits, 2);
    EXPECT_EQ(b->hits, 2);
    EXPECT_EQ(far->hits, 0);
    EXPECT_EQ(a->hitMask, 1u);  // group 0 bit, set after this frame's Animate
}

TEST(CollisionList, CollideWithKeepsTheCallersCursor)
{
    auto frames = solidFrames(1, 8, 8);
    CollisionList list;
    CountingActor* actors[3];
    for (auto*& a : actors) {
        a = new CountingActor(frames.get(), 0);
        list.PushBack(a);
    }
    list.First();
    // Puts the cursor on actors[1], the same node that is passed in, so a walk that moved the
    // list's own cursor would show up below.
    list.Next();
    list.CollideWith(actors[1]);
    EXPECT_EQ(list.Current(), actors[1]);
    // It meets actors 0 and 2 and skips itself, which makes 2 hits; each of the others is hit
    // once.
    EXPECT_EQ(actors[1]->hits, 2);
    EXPECT_EQ(actors[0]->hits, 1);
}
