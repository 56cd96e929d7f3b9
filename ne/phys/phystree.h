#pragma once

#include "ne/math/bounds.h"

#include <cstddef>
#include <cstdint>

class CSlotHeap;
struct SPhysShape;
struct SPhysTree;
struct SPhysSubtree;
struct SXform;

// What a tree node holds.
enum physnodek : uint8_t
{
    PHYSNODEK_Internal = 0, // up to 8 children in one pooled block
    PHYSNODEK_Shape = 1,    // one shape of the set the walk is in
    PHYSNODEK_Subtree = 2,  // one shape set, by its subtree record
    PHYSNODEK_Removed = 3,  // a set leaf whose set has left; dropped by the next compaction
    PHYSNODEK_Empty = 255,  // initialised, not in use
};

// One node of the broadphase tree, inner or leaf. The same 48 bytes are stored in the shape set
// definitions of the packs, so the layout is fixed.
struct alignas(16) SPhysTreeNode
{
    SAabb box; // world space when iMatrix is -1, else local to matrix iMatrix of the walk's set
    union {
        SPhysTree *ptreeChildren; // PHYSNODEK_Internal
        int32_t iShape;           // PHYSNODEK_Shape: index into the set's shape array
        SPhysSubtree *psubtree;   // PHYSNODEK_Subtree
        uint64_t uPayload;
    };
    physnodek nodek;
    int8_t iMatrix;
    uint16_t cChild;
    uint16_t cbRecord;    // a top-tree set leaf: the byte size of its subtree record
    uint8_t fDirty;       // the node or a descendant changed since the last refit
    uint8_t bLevelMarker; // 0: inherit; else the level + 1 that applies below (the level nodes)

    // All zero, kind empty, matrix index -1, no children.
    void Init();
    // Returns the child blocks below this node (inner nodes only, recursively) to the pool. Set
    // leaves found on the way lose their back pointer and level: their sets are no longer in
    // the tree.
    void FreeChildren(CSlotHeap *pheap);
};
static_assert(sizeof(SPhysTreeNode) == 48);
static_assert(offsetof(SPhysTreeNode, uPayload) == 32 && offsetof(SPhysTreeNode, nodek) == 40);
static_assert(offsetof(SPhysTreeNode, cChild) == 42 && offsetof(SPhysTreeNode, fDirty) == 46);

// The pooled block of children of one inner node.
struct alignas(16) SPhysTree
{
    static constexpr int s_cNode = 8;
    SPhysTreeNode anode[s_cNode];

    // 8 empty nodes.
    void Init();
    // A fresh initialised block from the pool; running out of memory is fatal.
    static SPhysTree *PAlloc(CSlotHeap *pheap);
};
static_assert(sizeof(SPhysTree) == 384);

// The tree form of one shape set: a header, then m current matrices, m previous matrices and
// n nodes, in one 16-aligned block.
struct alignas(16) SPhysSubtree
{
    SPhysTreeNode *pnodeBack; // the top-tree leaf that references it; null while not in the tree
    SPhysShape *ashape;       // the set's shapes
    uint32_t cMatrix;         // m
    uint32_t cNode;           // n
    int32_t level;            // the level branch it is entered under; -1 when none
    uint8_t abPad[4];

    static constexpr size_t CbFor(uint32_t cMatrix, uint32_t cNode);
    SXform *AMatCurrent();
    const SXform *AMatCurrent() const;
    SXform *AMatPrevious();
    const SXform *AMatPrevious() const;
    SPhysTreeNode *ANode();
    const SPhysTreeNode *ANode() const;
};
static_assert(sizeof(SPhysSubtree) == 32);

constexpr size_t SPhysSubtree::CbFor(uint32_t cMatrix, uint32_t cNode)
{
    return sizeof(SPhysSubtree) + size_t(cMatrix) * 2 * 64 + size_t(cNode) * sizeof(SPhysTreeNode);
}

// The box that an inner node over children of different matrices gets: always entered.
inline constexpr SAabb g_aabbUnbounded = {
    {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f},
    {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
};

// Maintains one level branch of the top tree during a refit. Main thread, while no query
// bundle is in flight.
struct SPhysTreeBuilder
{
    SPhysTreeNode *pnodeLevel;
    CSlotHeap *pheap;

    // Marks the leaf dirty and inserts it below the level node.
    void Insert(const SPhysTreeNode &leaf);
    // Drops removed leaves and childless inner nodes and flattens small inner children.
    void Compact();
    // Recomputes the boxes of dirty nodes and points the set records at their moved leaves.
    void Refit();

    static void InsertInto(SPhysTreeNode &node, const SPhysTreeNode &leaf, CSlotHeap *pheap);
    static void CompactNode(SPhysTreeNode &node, CSlotHeap *pheap);
    static void RefitNode(SPhysTreeNode &node);
};
