// Scene nodes and node lists: ownership, cursor rules, depth order, purging and the age tick.
#include <gtest/gtest.h>

#include "EngineTestUtil.h"

using namespace enginetest;

// Each list holds one reference: PushBack raises the count, Remove lowers it, and the removal that
// reaches zero deletes the node. After that the pointer dangles, so only the flag set on
// destruction can be checked.
TEST(NodeList, NodeInTwoListsIsDeletedByTheLastRemoval)
{
    bool destroyed = false;
    auto* node = new Probe(1, 0, nullptr, &destroyed);
    NodeList a, b;
    a.PushBack(node);
    b.PushBack(node);
    EXPECT_EQ(node->refCount, 2);
    EXPECT_TRUE(a.Remove(node));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(node->refCount, 1);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_TRUE(b.Remove(node));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(b.Count(), 0);
}

// RemoveCurrent returns null when it deleted the node, so a null result does not mean that nothing
// was removed. The cursor moves to the node behind the removed one, so a loop must not call Next
// as well or it skips a node.
TEST(NodeList, RemoveCurrentOfSoleOwnerDeletesAndMovesOn)
{
    bool destroyed = false;
    NodeList list;
    list.PushBack(new Probe(1, 0, nullptr, &destroyed));
    list.PushBack(new Probe(2));
    list.PushBack(new Probe(3));
    list.First();
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_TRUE(destroyed);
    ASSERT_NE(list.Current(), nullptr);
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 2);

    // At the end the cursor becomes empty.
    list.Next();
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.RemoveCurrent(), nullptr);  // empty cursor: nothing
    EXPECT_EQ(ids(list), (std::vector<int>{2}));
}

TEST(NodeList, RemoveCurrentOfSharedNodeReturnsIt)
{
    auto* node = new Probe(1);
    NodeList a, b;
    a.PushBack(node);
    b.PushBack(node);
    a.First();
    // The other list still holds a reference, so the node survives and the caller gets a usable
    // pointer.
    EXPECT_EQ(a.RemoveCurrent(), node);
    EXPECT_EQ(node->refCount, 1);
}

TEST(NodeList, RemoveFindsFirstAndIgnoresAbsent)
{
    NodeList list;
    auto* first = new Probe(1);
    list.PushBack(first);
    list.PushBack(new Probe(2));
    // This node lives on the stack and is in no list. Removing it must leave its count at 0, since
    // releasing a reference the list never took could end in deleting a stack object.
    Probe stranger(9);
    EXPECT_FALSE(list.Remove(&stranger));
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(stranger.refCount, 0);
    EXPECT_TRUE(list.Remove(first));
    EXPECT_EQ(ids(list), (std::vector<int>{2}));
}

TEST(NodeList, EmptyList)
{
    NodeList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_FALSE(list.Advance());
    EXPECT_EQ(list.Next(), nullptr);
    list.RemoveDead();
    EXPECT_EQ(list.Count(), 0);
}

TEST(NodeList, CursorAfterPushBackAndPushFront)
{
    NodeList list;
    list.PushBack(new Probe(1));
    list.PushBack(new Probe(2));
    // Both push calls leave the cursor on the new node, so a walk after adding nodes has to set
    // the cursor again first.
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 2);
    EXPECT_EQ(list.Next(), nullptr);

    list.PushFront(new Probe(0));
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 0);
    ASSERT_NE(list.Next(), nullptr);
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 1);
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2}));
}

// Unlike the pushes, both inserts leave the cursor where it was. With the cursor on 1, InsertAfter
// gives 1, 2, 3; two steps on, InsertBefore puts 25 between 2 and 3.
TEST(NodeList, InsertAtCursorKeepsCursor)
{
    NodeList list;
    list.PushBack(new Probe(1));
    list.PushBack(new Probe(3));
    list.First();
    list.InsertAfter(new Probe(2));
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 1);
    list.Next();
    list.Next();
    list.InsertBefore(new Probe(25));  // cursor on 3
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 3);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 25, 3}));
    EXPECT_EQ(list.Count(), 4);
}

TEST(NodeList, WalkStartingWithRewindSkipsTheFirstNode)
{
    NodeList list;
    for (int i = 1; i <= 3; ++i) list.PushBack(new Probe(i));
    std::vector<int> seen;
    // Next moves before it returns a node, so after Rewind the first one returned is node 2.
    list.Rewind();
    for (SceneNode* n = list.Next(); n; n = list.Next()) seen.push_back(static_cast<Probe*>(n)->id);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

TEST(NodeList, SaveAndRestoreCursor)
{
    NodeList list;
    for (int i = 1; i <= 3; ++i) list.PushBack(new Probe(i));
    list.First();
    list.Next();
    list.SaveCursor();
    EXPECT_EQ(ids(list).size(), 3u);  // a full walk moves the cursor off
    list.RestoreCursor();
    EXPECT_EQ(static_cast<Probe*>(list.Current())->id, 2);
}

// Runs of neighbouring dead nodes matter here: a purge that stepped on after each removal would
// miss the second of two. Ids are index + 1, so dead flags of true, true, false, true keep only
// node 3.
TEST(NodeList, RemoveDeadLooksAtEveryNodeOnce)
{
    struct Case {
        std::vector<bool> dead;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {{true, true, false, true}, {3}},
        {{true, true, true}, {}},
        {{false, true, false, true, true}, {1, 3}},
        {{false, false}, {1, 2}},
    };
    for (const auto& c : cases) {
        // A plain bool array, because each probe needs the address of its own flag and
        // vector<bool> packs its elements into bits. The empty parentheses start all flags at
        // false.
        std::unique_ptr<bool[]> flags(new bool[c.dead.size()]());  // outlives the list
        NodeList list;
        for (size_t i = 0; i < c.dead.size(); ++i) {
            auto* p = new Probe(int(i) + 1, 0, nullptr, &flags[i]);
            p->dead = c.dead[i];
            list.PushBack(p);
        }
        list.RemoveDead();
        EXPECT_EQ(ids(list), c.kept);
        EXPECT_EQ(list.Count(), int(c.kept.size()));
        // Checked while the list still exists, since its destructor deletes the kept nodes and
        // sets their flags too.
        for (size_t i = 0; i < c.dead.size(); ++i) EXPECT_EQ(flags[i], bool(c.dead[i])) << i;
    }
}

TEST(NodeList, RemoveDeadKeepsNodesHeldElsewhere)
{
    bool heldDestroyed = false, soleDestroyed = false;
    auto* held = new Probe(1, 0, nullptr, &heldDestroyed);
    auto* sole = new Probe(2, 0, nullptr, &soleDestroyed);
    held->dead = sole->dead = 1;
    NodeList list, other;
    list.PushBack(held);
    list.PushBack(sole);
    other.PushBack(held);
    // Being dead takes a node out of this list but does not delete it while another list holds it:
    // the count goes from 2 to 1.
    list.RemoveDead();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(heldDestroyed);
    EXPECT_TRUE(soleDestroyed);
    EXPECT_EQ(held->refCount, 1);
}

TEST(NodeList, ClearAndDestructionReleaseNodes)
{
    bool sharedDestroyed = false, soleDestroyed = false;
    auto* shared = new Probe(1, 0, nullptr, &sharedDestroyed);
    NodeList other;
    other.PushBack(shared);
    {
        NodeList list;
        list.PushBack(shared);
        list.PushBack(new Probe(2, 0, nullptr, &soleDestroyed));
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.First(), nullptr);
        EXPECT_TRUE(soleDestroyed);
        EXPECT_FALSE(sharedDestroyed);
        list.PushBack(shared);  // usable again after Clear
        // One reference from each list. Leaving the block destroys the inner list, which gives up
        // its reference just as Clear does, and the count returns to 1.
        EXPECT_EQ(shared->refCount, 2);
    }
    EXPECT_FALSE(sharedDestroyed);
    EXPECT_EQ(shared->refCount, 1);
    other.Clear();
    EXPECT_TRUE(sharedDestroyed);
}

// The order runs from the largest z to the smallest, and a new node goes in front of the first one
// whose z is not greater than its own. So 150 put into 200, 150, 100 lands before the old 150,
// giving 1, 0, 2, 3. Among equal depths the newest comes first, which is why two nodes at 200
// already stand as 2, 1 before the third arrives.
TEST(SceneList, InsertByDepth)
{
    struct Case {
        std::vector<float> depths;  // existing nodes, ids 1..n
        float z;                    // new node, id 0
        std::vector<int> order;
    };
    const Case cases[] = {
        {{200, 150, 100}, 150, {1, 0, 2, 3}},
        {{}, 150, {0}},
        {{200, 150, 100}, 50, {1, 2, 3, 0}},
        {{200, 150, 100}, 250, {0, 1, 2, 3}},
        {{200, 200}, 200, {0, 2, 1}},
        {{200, 100}, 100, {1, 0, 2}},
    };
    for (const auto& c : cases) {
        SceneList list;
        for (size_t i = 0; i < c.depths.size(); ++i) list.InsertByDepth(new Probe(int(i) + 1, c.depths[i]));
        list.InsertByDepth(new Probe(0, c.z));
        EXPECT_EQ(ids(list), c.order) << "z = " << c.z;
    }
}

TEST(SceneList, PassesCallInOrderAndDrawSkipsDead)
{
    std::vector<std::string> log;
    SceneList list;
    list.PushBack(new Probe(1, 0, &log));
    auto* dead = new Probe(2, 0, &log);
    list.PushBack(dead);
    dead->dead = 1;
    list.MoveAll();
    list.CheckAll();
    list.DrawAll();
    // MoveAll finishes both of its calls on one node before it goes to the next, while CheckAll is
    // a separate pass over the whole list. The dead node is still moved and checked; only its
    // drawing is left out.
    EXPECT_EQ(log, (std::vector<std::string>{"M1", "A1", "M2", "A2", "C1", "C2", "D1"}));
}

// A node survives as many checks as its lifetime and dies on the one after: with lifetime 5 the
// sixth Check kills it, with lifetime 0 the first.
TEST(SceneNode, Lifetime)
{
    struct Case {
        uint32_t lifetime;
        int checksAlive;  // Check calls that leave the node alive
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 5}}) {
        Probe p(1);
        p.lifetime = c.lifetime;
        for (int i = 0; i < c.checksAlive; ++i) {
            p.Check();
            EXPECT_FALSE(p.dead) << "lifetime " << c.lifetime << " check " << i + 1;
        }
        p.Check();
        EXPECT_TRUE(p.dead) << "lifetime " << c.lifetime;
    }
}

TEST(SceneNode, AgeNeverWrapsAndForeverNeverDies)
{
    Probe p(1);
    EXPECT_EQ(p.lifetime, SceneNode::kForever);
    // The first Check raises the age to 2^32 - 2, one below kForever, and there it stops. It
    // therefore neither reaches the endless lifetime nor wraps round to 0.
    p.age = SceneNode::kForever - 2;  // 2^32 - 3
    p.Check();
    EXPECT_EQ(p.age, 0xFFFFFFFEu);
    p.Check();
    EXPECT_EQ(p.age, 0xFFFFFFFEu);
    EXPECT_FALSE(p.dead);
}

TEST(SceneNode, OnHitSetsGroupBitModulo32)
{
    Probe p(1), other(2);
    // 33 modulo 32 is 1, so bit 1 is set and the mask is 2. Group 4 then adds 0x10, giving 0x12:
    // hits gather until Animate clears them.
    other.group = 33;
    p.OnHit(other);
    EXPECT_EQ(p.hitMask, 2u);
    other.group = 4;
    p.OnHit(other);
    EXPECT_EQ(p.hitMask, 0x12u);
    p.Animate();  // the base Animate starts a new frame's mask
    EXPECT_EQ(p.hitMask, 0u);
}

// Truncation differs from rounding down for negative positions: -0.5 gives 0 and -1.5 gives -1, so
// the integer copy is 0 for everything between -1 and 1.
TEST(SceneNode, IntegerCopiesTruncateTowardZero)
{
    struct Case {
        float x, dx;
        float stored;
        int32_t ix;
    };
    const Case cases[] = {
        {0, -0.5f, -0.5f, 0},
        {0, -1.5f, -1.5f, -1},
        {99, 0.9f, 99.9f, 99},
        // The sum is stored as a float first: 2^24 + 1 rounds back to 2^24.
        {16777216.0f, 1.0f, 16777216.0f, 16777216},
    };
    for (const auto& c : cases) {
        Probe p(1);
        p.SetPosition(c.x, 7.9f, -3.7f);
        // Cleared by hand so that the check at the end proves MoveBy itself marks the bounds as
        // stale.
        p.boundsStale = 0;
        p.MoveBy(c.dx, 0);
        EXPECT_FLOAT_EQ(p.x, c.stored);
        EXPECT_EQ(p.ix, c.ix) << c.x << " + " << c.dx;
        EXPECT_EQ(p.iy, 7);
        EXPECT_EQ(p.iz, -3);
        EXPECT_TRUE(p.boundsStale);
    }
}

TEST(SceneNode, PositionChanges)
{
    Probe p(1);
    p.SetPosition(Vec3{1.5f, 2.5f, 3.5f});
    EXPECT_EQ(p.iz, 3);
    // SetXY leaves z alone, so it is still 3.5 when the Vec3 move raises it to 4.5. By then x has
    // gone from -2.5 to -1.5, and the last move takes it to -1.
    p.SetXY(-2.5f, 4.0f);
    EXPECT_EQ(p.ix, -2);
    EXPECT_EQ(p.iy, 4);
    EXPECT_FLOAT_EQ(p.z, 3.5f);
    p.MoveBy(Vec3{1, 1, 1});
    EXPECT_FLOAT_EQ(p.z, 4.5f);
    EXPECT_EQ(p.iz, 4);
    p.MoveBy(Vec2{0.5f, 0});
    EXPECT_EQ(p.ix, -1);
}
