// Scene nodes and the reference-counting node lists with their one cursor.
#include "engine/SceneNode.h"

#include <cassert>
#include <cmath>

namespace {
// Truncation toward zero; values outside int32 (or NaN) saturate instead of being undefined.
int32_t truncate(float v)
{
    // NaN fails both comparisons below, so it has to be caught before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

SceneNode::SceneNode() = default;

// Only marks the node; RemoveDead unlinks it later. From age 0 with lifetime 3, a node passes
// three checks and is marked dead by the fourth.
void SceneNode::Check()
{
    // The age never wraps and never reaches the value that means "forever".
    age += 1;
    if (age == kForever) age = kForever - 1;
    if (age > lifetime) dead = 1;
}

void SceneNode::OnHit(SceneNode& other)
{
    // The mask keeps the shift below 32, where it is defined; groups 3 and 35 therefore share bit
    // 3.
    hitMask |= 1u << (static_cast<uint32_t>(other.group) & 31u);
}

// Must follow every change of x, y or z, since drawing uses the integer copies and the bounds are
// marked stale here.
void SceneNode::updateIntegers()
{
    ix = truncate(x);
    iy = truncate(y);
    iz = truncate(z);
    boundsStale = 1;
}

void SceneNode::SetPosition(float nx, float ny, float nz)
{
    x = nx;
    y = ny;
    z = nz;
    updateIntegers();
}

void SceneNode::SetXY(float nx, float ny)
{
    x = nx;
    y = ny;
    updateIntegers();
}

void SceneNode::MoveBy(float dx, float dy)
{
    // Steps add up in the float, so fractions are not lost: three moves of 0.4 from 0 bring ix to
    // 1.
    x = x + dx;
    y = y + dy;
    updateIntegers();
}

void SceneNode::MoveBy(float dx, float dy, float dz)
{
    x = x + dx;
    y = y + dy;
    z = z + dz;
    updateIntegers();
}

// ---------------------------------------------------------------------------------------------

NodeList::NodeList()
{
    // Two sentinel links without nodes enclose the list, so each real link has both neighbours and
    // linking needs no null checks.
    head_ = new Link{nullptr, nullptr, nullptr};
    tail_ = new Link{head_, nullptr, nullptr};
    tail_->next = tail_;
    head_->next = tail_;
}

NodeList::~NodeList()
{
    Clear();
    delete head_;
    delete tail_;
}

void NodeList::Rewind() { cursor_ = count_ > 0 ? head_->next : nullptr; }

// Stepping past the last node leaves the cursor null, and it stays null until a rewind or an
// insertion at either end sets it.
bool NodeList::Advance()
{
    if (!cursor_) return false;
    if (cursor_->next == tail_) {
        cursor_ = nullptr;
        return false;
    }
    cursor_ = cursor_->next;
    return true;
}

SceneNode* NodeList::Current() const { return cursor_ ? cursor_->node : nullptr; }

SceneNode* NodeList::First()
{
    Rewind();
    return Current();
}

SceneNode* NodeList::Next()
{
    Advance();
    return Current();
}

// Each link counts as one reference, taken here and given back in RemoveCurrent or Clear. The
// cursor does not move.
void NodeList::linkBetween(Link* before, Link* after, SceneNode* node)
{
    Link* link = new Link{before, after, node};
    before->next = link;
    after->prev = link;
    ++count_;
    ++node->refCount;
}

void NodeList::InsertBefore(SceneNode* node)
{
    if (!node) return;
    if (!cursor_) {
        PushFront(node);
        return;
    }
    linkBetween(cursor_->prev, cursor_, node);
}

void NodeList::InsertAfter(SceneNode* node)
{
    if (!node) return;
    if (!cursor_) {
        PushFront(node);
        return;
    }
    linkBetween(cursor_, cursor_->next, node);
}

void NodeList::PushFront(SceneNode* node)
{
    if (!node) return;
    // The sentinel makes the cursor non-null, so InsertAfter links the node instead of calling
    // PushFront again. PushBack uses tail_ the same way.
    cursor_ = head_;
    InsertAfter(node);
    cursor_ = head_->next;
}

void NodeList::PushBack(SceneNode* node)
{
    if (!node) return;
    cursor_ = tail_;
    InsertBefore(node);
    cursor_ = tail_->prev;
}

void NodeList::release(SceneNode* node)
{
    assert(node->refCount > 0 && "a node let go by more lists than held it");
    if (--node->refCount <= 0) delete node;
}

// Returns the node only if something else still holds a reference; null means that nothing was
// removed or that the node was deleted.
SceneNode* NodeList::RemoveCurrent()
{
    Link* link = cursor_;
    if (!link || !link->node) return nullptr;
    // Moves on while the link still exists, leaving the cursor on the following node, or null
    // after the last.
    Advance();
    // A saved cursor on the removed link would dangle; it follows the live cursor instead.
    if (saved_ == link) saved_ = cursor_;
    link->prev->next = link->next;
    link->next->prev = link->prev;
    SceneNode* node = link->node;
    delete link;
    --count_;
    assert(node->refCount > 0 && "a node let go by more lists than held it");
    if (--node->refCount == 0) {
        delete node;
        return nullptr;
    }
    return node;
}

// Removes the first match only and leaves the cursor on its successor; without a match the cursor
// ends null.
bool NodeList::Remove(SceneNode* node)
{
    for (Rewind(); cursor_; Advance()) {
        if (cursor_->node == node) {
            RemoveCurrent();
            return true;
        }
    }
    return false;
}

void NodeList::RemoveDead()
{
    Rewind();
    // The count is taken before removals shrink it. Each turn passes one node, because
    // RemoveCurrent itself advances, so two dead nodes in a row are both removed.
    const int32_t n = count_;
    for (int32_t i = 0; i < n && cursor_; ++i) {
        if (cursor_->node->dead)
            RemoveCurrent();
        else
            Advance();
    }
}

void NodeList::Clear()
{
    // Unlink everything first, so that a node's destructor always sees a consistent list.
    Link* link = head_->next;
    head_->next = tail_;
    tail_->prev = head_;
    cursor_ = nullptr;
    saved_ = nullptr;
    count_ = 0;
    while (link != tail_) {
        // Read before the link is deleted.
        Link* next = link->next;
        release(link->node);
        delete link;
        link = next;
    }
}

// ---------------------------------------------------------------------------------------------

void SceneList::InsertByDepth(SceneNode* node)
{
    if (!node) return;
    // Keeps z descending, so far nodes are drawn first: inserting 150 into 200, 100 steps past 200
    // and stops before 100. This relies on the list already being in that order.
    SceneNode* current = First();
    if (!current) {
        InsertBefore(node);
        return;
    }
    while (node->z < current->z) {
        if (!Advance()) {
            PushBack(node);
            return;
        }
        current = Current();
    }
    // In front of all nodes of equal depth: drawn before them, so it shows behind them.
    InsertBefore(node);
}

void SceneList::MoveAll()
{
    // The walk uses the list's own cursor, so a Move or Animate that shifts this cursor also
    // changes which node comes next.
    for (SceneNode* n = First(); n; n = Next()) {
        n->Move();
        n->Animate();
    }
}

void SceneList::CheckAll()
{
    for (SceneNode* n = First(); n; n = Next()) n->Check();
}

void SceneList::DrawAll()
{
    // Later nodes are drawn over earlier ones. Dead nodes stay listed until RemoveDead, so they
    // are skipped here.
    for (SceneNode* n = First(); n; n = Next())
        if (!n->dead) n->Draw();
}
