// Stages: activation of queued nodes, the per-frame update with its freeze countdown, the
// collision pass over the group matrix, and depth-ordered drawing.
#include "engine/Stage.h"

#include "engine/Actor.h"

void CollisionList::CollideWith(Actor* a)
{
    if (!a) return;
    SaveCursor();  // the caller may be walking this very list
    for (SceneNode* n = First(); n; n = Next()) {
        if (n == a || !(n->collisionMask & a->collisionMask)) continue;
        Actor* b = dynamic_cast<Actor*>(n);
        if (!b || !b->Collide(*a)) continue;
        b->hit = 1;
        b->OnHit(*a);
        a->hit = 1;
        a->OnHit(*b);
    }
    RestoreCursor();
}

Stage::Stage() { Freeze(0); }

// Members go in reverse order: group lists, pending, nodes, then the palette.
Stage::~Stage() = default;

SceneList& Stage::groupList(int kind, int group)
{
    const int g = group & (kGroups - 1);
    if (kind == SceneNode::KindActor) return actorLists[g];
    if (kind < 2 || kind > kKinds) kind = kKinds;
    return otherLists[kind - 2][g];
}

void Stage::AddNode(SceneNode* node) { pending.PushBack(node); }

void Stage::ActivatePending()
{
    for (SceneNode* n = pending.First(); n; n = pending.Next()) {
        if (n->kind < SceneNode::KindActor || n->kind > SceneNode::KindText) n->kind = SceneNode::KindFiledOther;
        nodes.InsertByDepth(n);
        // A node outside the 16 groups is shown and ticked but filed in no group list.
        if (n->group >= 0 && n->group < kGroups) groupList(n->kind, n->group).PushBack(n);
    }
    pending.Clear();
}

void Stage::Freeze(int32_t n)
{
    frozen = 1;
    freezeCount = n > 0 ? n : 0;
}

void Stage::Update()
{
    const bool wasFrozen = frozen != 0;
    if (freezeCount != 0)
        --freezeCount;
    else
        frozen = 0;
    if (wasFrozen) return;

    if (++FrameCount == 0) FrameCount = 0xFFFFFFFFu;
    ActivatePending();
    nodes.RemoveDead();
    for (auto& l : actorLists) l.RemoveDead();
    for (auto& kindLists : otherLists)
        for (auto& l : kindLists) l.RemoveDead();
    nodes.MoveAll();
    CollisionPass();
    nodes.CheckAll();
}

void Stage::CollisionPass()
{
    for (int g = 0; g < kGroups; ++g) {
        // Bits for groups below g fall away; bits above 15 are ignored.
        uint32_t row = (collisionMatrix[g] & 0xFFFFu) >> g;
        for (int h = g; row != 0; ++h, row >>= 1) {
            if (!(row & 1u)) continue;
            CollisionList& walked = actorLists[g];
            for (SceneNode* n = walked.First(); n; n = walked.Next())
                if (Actor* a = dynamic_cast<Actor*>(n)) actorLists[h].CollideWith(a);
        }
    }
}

void Stage::Draw() { nodes.DrawAll(); }

void Stage::Reset()
{
    pending.Clear();
    nodes.Clear();
    for (auto& l : actorLists) l.Clear();
    for (auto& kindLists : otherLists)
        for (auto& l : kindLists) l.Clear();
}
