// One screen of the game: its palette, a depth-ordered node list, a queue of nodes waiting to
// enter, per-kind lists for 16 collision groups, a collision matrix and a freeze counter.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/SceneNode.h"
#include "gfx/Palette.h"

class Actor;

// The actors of one collision group.
class CollisionList : public SceneList {
public:
    ~CollisionList() override = default;
    // Tests `a` against every other member; on contact both get `hit` and each other's OnHit.
    // Keeps the list's cursor, so it may run inside a walk of this very list.
    void CollideWith(Actor* a);
};

class Stage {
public:
    static constexpr int kGroups = 16;
    static constexpr int kKinds = 5;  // kinds 1 to 5

    Stage();  // frozen for its first Update
    virtual ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Queues the node; it takes part from the next activation on.
    void AddNode(SceneNode* node);
    // Makes a node and queues it as AddNode does, the stage's lists owning it.
    template <typename Node, typename... Args>
    Node* Make(Args&&... args)
    {
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node* made = node.get();
        AddNode(node.release());
        return made;
    }
    // Files every queued node by depth and into its kind/group list (unknown kinds become 5).
    void ActivatePending();
    void Update();
    void Draw();  // every live node into its target, deepest first
    // The next n + 1 Updates only count down.
    void Freeze(int32_t n);
    // Releases every node the stage holds.
    void Reset();

    // The list of `kind` (1 to 5) and `group` (0 to 15); kind 1 is a CollisionList.
    SceneList& groupList(int kind, int group);
    CollisionList& actorList(int group) { return actorLists[group]; }
    uint32_t getFrameCount() const { return FrameCount; }
    void setFrameCount(uint32_t n) { FrameCount = n; }

    uint8_t frozen = 1;
    Palette palette;
    uint32_t FrameCount = 0;  // Updates run while not frozen; stops at 2^32 - 1
    SceneList nodes;
    SceneList pending;
    CollisionList actorLists[kGroups];
    SceneList otherLists[kKinds - 1][kGroups];  // kinds 2, 3, 4, 5
    uint32_t collisionMatrix[kGroups] = {};     // row g, bit h >= g: group g meets group h
    int32_t freezeCount = 0;

private:
    void CollisionPass();
};
