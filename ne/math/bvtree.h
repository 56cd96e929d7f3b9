#pragma once

#include "ne/math/vec.h"

#include <cstddef>
#include <cstdint>

class CSlotHeap;
template <class T> class CScratchAry;

// Dynamic tree of axis-aligned boxes with a fan-out of eight. Owners insert
// a leaf per object, remove it by its handle and re-insert it when it moves.
// Removal only marks; the next insertion tidies the marked part.
//
// Leaf handles: nodes are 16-byte aligned, so a leaf in slot s of node n has
// the handle n | s, and a leaf held in the root entry r the handle r | 15. A
// handle stays valid until the next OnLeafPlaced for the same leaf.
//
// No lock, for the trees or their shared node heap: callers serialise all use.
struct SBoundingVolumeTree
{
    enum entryk : int32_t
    {
        ENTRYK_Inner = 1,   // payload is the child node
        ENTRYK_Leaf = 2,    // payload is the owner's object
        ENTRYK_Removed = 3, // or, for the root entry, empty
    };

    static constexpr int s_cEntryNode = 8;
    static constexpr uint64_t s_grfHandleTag = 15;
    static constexpr uint64_t s_tagRoot = 15;

    struct SNode;

    struct alignas(16) SEntry
    {
        SVec4 min; // x, y, z are tested; w is carried along
        SVec4 max;
        int32_t type; // entryk
        int32_t user; // carried unchanged
        void *payload;
    };
    static_assert(sizeof(SEntry) == 48);

    struct alignas(16) SNode
    {
        SNode *parent;  // null under the root entry
        int32_t count;  // entries in use; those past it are zeroed
        uint8_t fDirty; // a leaf below was removed and not yet tidied
        SEntry entries[s_cEntryNode];
    };
    static_assert(sizeof(SNode) == 400 && offsetof(SNode, entries) == 16);

    SBoundingVolumeTree();
    // Returns every node to the heap; leaves are not told.
    virtual ~SBoundingVolumeTree();
    SBoundingVolumeTree(const SBoundingVolumeTree &) = delete;
    SBoundingVolumeTree &operator=(const SBoundingVolumeTree &) = delete;

    // Cost of a box: the squared length of its diagonal over x, y, z.
    virtual float BoxCost(const SVec4 &min, const SVec4 &max);
    // A leaf entry has just been stored in a slot of node, or in the root
    // entry when node is null.
    virtual void OnLeafPlaced(SNode *node, SEntry *entry);

    // Inserts a leaf. False for anything but a leaf with a finite box, or
    // when no node could be had.
    bool Insert(const SEntry &entry);
    void Remove(uint64_t handle);
    // Appends the handles of the leaves whose boxes overlap the box (strictly:
    // touching boxes do not overlap); a point query passes the point twice.
    void QueryBox(const SVec4 &min, const SVec4 &max, CScratchAry<uint64_t> &out);
    // Returns every node to the heap and leaves the tree empty.
    void Clear();
    // Tidies the dirty part of the subtree under an inner entry.
    void Refit(SEntry &entry);

    static uint64_t HandleOf(const SNode *node, const SEntry *entry);
    static SEntry *PEntryFromHandle(uint64_t handle);
    // The node heap all trees share.
    static CSlotHeap *PSlotHeapNode();

    SEntry m_entryRoot;
};
