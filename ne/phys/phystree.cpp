#include "ne/phys/phystree.h"

#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/math/xform.h"

#include <cstring>

static_assert(sizeof(SXform) == 64, "a subtree record lays out its matrices at 64 bytes each");

void SPhysTreeNode::Init()
{
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    nodek = PHYSNODEK_Empty;
    iMatrix = -1;
}

void SPhysTreeNode::FreeChildren(CSlotHeap *pheap)
{
    if (nodek != PHYSNODEK_Internal || !ptreeChildren)
        return;
    for (int i = 0; i < cChild; ++i) {
        SPhysTreeNode &child = ptreeChildren->anode[i];
        if (child.nodek == PHYSNODEK_Internal) {
            child.FreeChildren(pheap);
        } else if (child.nodek == PHYSNODEK_Subtree && child.psubtree) {
            // A set left here would later write through its back pointer into a freed block.
            child.psubtree->pnodeBack = nullptr;
            child.psubtree->level = -1;
        }
    }
    pheap->Free(ptreeChildren);
    ptreeChildren = nullptr;
    cChild = 0;
}

void SPhysTree::Init()
{
    for (SPhysTreeNode &node : anode)
        node.Init();
}

SPhysTree *SPhysTree::PAlloc(CSlotHeap *pheap)
{
    void *pv = pheap->PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(SPhysTree), "SPhysTree");
    SPhysTree *ptree = static_cast<SPhysTree *>(pv);
    ptree->Init();
    return ptree;
}

SXform *SPhysSubtree::AMatCurrent()
{
    return reinterpret_cast<SXform *>(this + 1);
}

const SXform *SPhysSubtree::AMatCurrent() const
{
    return reinterpret_cast<const SXform *>(this + 1);
}

SXform *SPhysSubtree::AMatPrevious()
{
    return AMatCurrent() + cMatrix;
}

const SXform *SPhysSubtree::AMatPrevious() const
{
    return AMatCurrent() + cMatrix;
}

SPhysTreeNode *SPhysSubtree::ANode()
{
    return reinterpret_cast<SPhysTreeNode *>(AMatCurrent() + 2 * cMatrix);
}

const SPhysTreeNode *SPhysSubtree::ANode() const
{
    return reinterpret_cast<const SPhysTreeNode *>(AMatCurrent() + 2 * cMatrix);
}

namespace {

// Box and matrix index of a node over children a and b: their common index and the union, or
// the unbounded box when the indices differ.
void CombineInto(SPhysTreeNode &node, const SPhysTreeNode &a, const SPhysTreeNode &b)
{
    if (a.iMatrix == b.iMatrix) {
        node.iMatrix = a.iMatrix;
        SAabb::Union(a.box, b.box, node.box);
    } else {
        node.iMatrix = -1;
        node.box = g_aabbUnbounded;
    }
}

float DiagonalSquared(const SAabb &a, const SAabb &b)
{
    const SVec4 d = VecMax(a.max, b.max) - VecMin(a.min, b.min);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

void SPhysTreeBuilder::Insert(const SPhysTreeNode &leaf)
{
    SPhysTreeNode node = leaf;
    node.fDirty = 1;
    InsertInto(*pnodeLevel, node, pheap);
}

void SPhysTreeBuilder::InsertInto(SPhysTreeNode &x, const SPhysTreeNode &leaf, CSlotHeap *pheap)
{
    x.fDirty = 1;
    if (leaf.iMatrix == x.iMatrix) {
        SAabb::Union(x.box, leaf.box, x.box);
    } else {
        x.iMatrix = -1;
        x.box = g_aabbUnbounded;
    }
    if (!x.ptreeChildren)
        x.ptreeChildren = SPhysTree::PAlloc(pheap);
    SPhysTreeNode *achild = x.ptreeChildren->anode;
    if (x.cChild < SPhysTree::s_cNode) {
        achild[x.cChild++] = leaf;
        return;
    }

    // Full: the cheapest pair of the 8 children and the new node shares one child slot.
    auto candidate = [&](int k) -> const SPhysTreeNode & {
        return k < SPhysTree::s_cNode ? achild[k] : leaf;
    };
    int iBest = 1, jBest = 0;
    bool fEqualBest = false, fFound = false;
    float costBest = 0.0f;
    for (int i = 1; i <= SPhysTree::s_cNode; ++i) {
        for (int j = i - 1; j >= 0; --j) {
            const SPhysTreeNode &a = candidate(i), &b = candidate(j);
            const bool fEqual = a.iMatrix == b.iMatrix;
            const float cost = DiagonalSquared(a.box, b.box);
            if (!fFound || (fEqual && !fEqualBest) || (fEqual == fEqualBest && cost < costBest)) {
                fFound = true;
                fEqualBest = fEqual;
                costBest = cost;
                iBest = i;
                jBest = j;
            }
        }
    }
    SPhysTreeNode pushed;
    if (iBest < SPhysTree::s_cNode) {
        pushed = achild[iBest];
        pushed.fDirty = 1;
        achild[iBest] = leaf;
    } else {
        pushed = leaf;
    }
    SPhysTreeNode &target = achild[jBest];
    target.fDirty = 1;
    if (target.nodek == PHYSNODEK_Internal) {
        InsertInto(target, pushed, pheap);
        return;
    }
    SPhysTree *ptree = SPhysTree::PAlloc(pheap);
    ptree->anode[0] = target;
    ptree->anode[0].fDirty = 1;
    ptree->anode[1] = pushed;
    target.Init();
    target.nodek = PHYSNODEK_Internal;
    target.ptreeChildren = ptree;
    target.cChild = 2;
    target.fDirty = 1;
    CombineInto(target, ptree->anode[0], ptree->anode[1]);
}

void SPhysTreeBuilder::Compact()
{
    CompactNode(*pnodeLevel, pheap);
}

void SPhysTreeBuilder::CompactNode(SPhysTreeNode &node, CSlotHeap *pheap)
{
    if (node.nodek != PHYSNODEK_Internal || !node.ptreeChildren)
        return;
    SPhysTreeNode *achild = node.ptreeChildren->anode;
    for (int k = 0; k < node.cChild; ++k) {
        if (achild[k].nodek != PHYSNODEK_Internal)
            continue;
        CompactNode(achild[k], pheap);
        if (achild[k].fDirty)
            node.fDirty = 1;
    }
    for (int k = node.cChild - 1; k >= 0; --k) {
        SPhysTreeNode &child = achild[k];
        const bool fEmptyInner = child.nodek == PHYSNODEK_Internal && child.cChild == 0;
        if (child.nodek != PHYSNODEK_Removed && !fEmptyInner)
            continue;
        if (fEmptyInner && child.ptreeChildren)
            pheap->Free(child.ptreeChildren);
        achild[k] = achild[node.cChild - 1];
        achild[node.cChild - 1].Init();
        --node.cChild;
        node.fDirty = 1;
    }

    bool fInner = false;
    int cTotal = 0;
    for (int k = 0; k < node.cChild; ++k) {
        if (achild[k].nodek == PHYSNODEK_Internal) {
            fInner = true;
            cTotal += achild[k].cChild;
        } else if (achild[k].nodek == PHYSNODEK_Shape || achild[k].nodek == PHYSNODEK_Subtree) {
            ++cTotal;
        }
    }
    if (!fInner || cTotal > SPhysTree::s_cNode)
        return;
    SPhysTreeNode agathered[SPhysTree::s_cNode];
    int cGathered = 0;
    for (int k = 0; k < node.cChild; ++k) {
        SPhysTreeNode &child = achild[k];
        if (child.nodek == PHYSNODEK_Internal) {
            for (int g = 0; g < child.cChild; ++g)
                agathered[cGathered++] = child.ptreeChildren->anode[g];
            pheap->Free(child.ptreeChildren);
        } else if (child.nodek == PHYSNODEK_Shape || child.nodek == PHYSNODEK_Subtree) {
            agathered[cGathered++] = child;
        }
    }
    node.ptreeChildren->Init();
    for (int k = 0; k < cGathered; ++k) {
        achild[k] = agathered[k];
        achild[k].fDirty = 1; // moved: a set leaf's back pointer must follow
    }
    node.cChild = uint16_t(cGathered);
    node.fDirty = 1;
}

void SPhysTreeBuilder::Refit()
{
    RefitNode(*pnodeLevel);
}

void SPhysTreeBuilder::RefitNode(SPhysTreeNode &node)
{
    SAabb box = g_aabbEmpty;
    int iMatrix = -1;
    bool fMixed = false;
    SPhysTreeNode *achild = node.ptreeChildren ? node.ptreeChildren->anode : nullptr;
    for (int k = 0; k < node.cChild; ++k) {
        SPhysTreeNode &child = achild[k];
        if (child.nodek == PHYSNODEK_Internal && child.fDirty)
            RefitNode(child);
        else if (child.nodek == PHYSNODEK_Subtree && child.psubtree)
            child.psubtree->pnodeBack = &child;
        child.fDirty = 0;
        if (k == 0)
            iMatrix = child.iMatrix;
        else if (child.iMatrix != iMatrix)
            fMixed = true;
        SAabb::Union(box, child.box, box);
    }
    node.fDirty = 0;
    if (node.cChild == 0) {
        node.iMatrix = -1;
        node.box = g_aabbEmpty;
    } else if (fMixed) {
        node.iMatrix = -1;
        node.box = g_aabbUnbounded;
    } else {
        node.iMatrix = int8_t(iMatrix);
        node.box = box;
    }
}
