// The base of everything drawn or ticked, and the reference-counting lists that own nodes jointly.
#pragma once
#include <cstdint>

// Gives scene objects a shared position, draw target and life flags, and lets several lists hold
// the same object at once. Stage drops dead nodes from its lists, moves the rest, tests contacts
// and then runs the checks, with drawing as a separate pass, and subclasses override the hooks
// they need. Each list has a single cursor, so a walk nested inside another walk of the same list
// has to save and restore it.
class Image;

struct Vec2 {
    float dx = 0, dy = 0;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

class SceneNode {
public:
    enum Kind : int32_t { KindOther = 0, KindActor = 1, KindImage = 2, KindNumber = 3, KindText = 4, KindFiledOther = 5 };
    static constexpr uint32_t kForever = 0xFFFFFFFFu;

    SceneNode();
    // Virtual because lists delete nodes through a SceneNode pointer.
    virtual ~SceneNode() = default;
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    virtual void Move() {}
    virtual void Animate() { hitMask = 0; }
    virtual void Check();  // the age tick
    virtual void Draw() {}
    virtual void OnHit(SceneNode& other);

    void SetPosition(float x, float y, float z);
    void SetPosition(const Vec3& p) { SetPosition(p.x, p.y, p.z); }
    void SetXY(float x, float y);
    void MoveBy(float dx, float dy);
    void MoveBy(const Vec2& d) { MoveBy(d.dx, d.dy); }
    void MoveBy(float dx, float dy, float dz);
    void MoveBy(const Vec3& d) { MoveBy(d.x, d.y, d.z); }

    int32_t kind = KindOther;
    int32_t group = 0;
    // CollisionList::CollideWith skips a pair whose masks share no bit: 6 and 2 are tested, 4 and
    // 2 are not, and the default 0 matches nothing.
    uint8_t collisionMask = 0;
    uint8_t dead = 0;
    // Starts at 1 so that the first Sprite::UpdateBounds computes the boxes; that call clears it,
    // and ShowFrame sets it again.
    uint8_t boundsStale = 1;
    float x = 0, y = 0, z = 0;
    int32_t ix = 0, iy = 0, iz = 0;
    uint32_t lifetime = kForever;
    uint32_t age = 0;
    uint32_t hitMask = 0;
    Image* target = nullptr;  // where Draw puts the node; null: nowhere
    // Stage::ActivatePending files a node in its new lists before clearing the queue, so the count
    // does not reach zero in between. A node owned elsewhere, say by a unique_ptr, must not enter
    // a list, which would delete it too.
    int32_t refCount = 0;

private:
    void updateIntegers();
};

// Doubly linked, reference-counting list with one built-in cursor. The last list to let a node go
// deletes it.
class NodeList {
public:
    NodeList();
    virtual ~NodeList();
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    void Rewind();
    bool Advance();
    SceneNode* Current() const;
    SceneNode* First();
    SceneNode* Next();
    void InsertBefore(SceneNode* node);
    void InsertAfter(SceneNode* node);
    void PushFront(SceneNode* node);
    void PushBack(SceneNode* node);
    SceneNode* RemoveCurrent();
    bool Remove(SceneNode* node);
    void RemoveDead();
    void Clear();
    int32_t Count() const { return count_; }
    // There is one slot, so a second save before the restore overwrites the first.
    void SaveCursor() { saved_ = cursor_; }
    void RestoreCursor() { cursor_ = saved_; }

protected:
    struct Link {
        Link* prev;
        Link* next;
        SceneNode* node;
    };
    Link* cursor_ = nullptr;
    Link* head_;
    Link* tail_;
    Link* saved_ = nullptr;
    int32_t count_ = 0;

private:
    void linkBetween(Link* before, Link* after, SceneNode* node);
    static void release(SceneNode* node);
};

class SceneList : public NodeList {
public:
    ~SceneList() override = default;
    void InsertByDepth(SceneNode* node);
    void MoveAll();
    void CheckAll();
    void DrawAll();
};
