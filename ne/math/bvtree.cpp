#include "ne/math/bvtree.h"

#include "ne/core/allocstack.h"
#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/memk.h"
#include "ne/core/scratchary.h"
#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"
#include "ne/math/bounds.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

using SEntry = SBoundingVolumeTree::SEntry;
using SNode = SBoundingVolumeTree::SNode;

constexpr int s_cNodeHeapInitial = 128;
constexpr int s_cNodeHeapGrow = 128;
// One node per slot; the slots leave 16 bytes beyond the node.
constexpr int s_cbNodeSlot = 416;
static_assert(sizeof(SNode) <= s_cbNodeSlot);
// Nodes the query keeps on its own stack; deeper trees spill to the heap.
constexpr int s_cQueryStack = 256;
constexpr int s_cEntryNode = SBoundingVolumeTree::s_cEntryNode;

SNode *PNode(const SEntry &e)
{
    return static_cast<SNode *>(e.payload);
}

void GrowBox(SEntry &e, const SEntry &by)
{
    e.min = VecMin(e.min, by.min);
    e.max = VecMax(e.max, by.max);
}

bool FOverlaps(const SEntry &e, const SVec4 &min, const SVec4 &max)
{
    return e.min.x < max.x && min.x < e.max.x && e.min.y < max.y && min.y < e.max.y && e.min.z < max.z &&
           min.z < e.max.z;
}

bool FFiniteBox(const SEntry &e)
{
    const float *pf = &e.min.x;
    for (int i = 0; i < 8; ++i) {
        if (!std::isfinite(pf[i]))
            return false;
    }
    return true;
}

SNode *PNodeNew(SNode *parent)
{
    SNode *node = static_cast<SNode *>(SBoundingVolumeTree::PSlotHeapNode()->PvAlloc());
    if (!node)
        return nullptr;
    std::memset(static_cast<void *>(node), 0, sizeof(SNode));
    node->parent = parent;
    return node;
}

void FreeNode(SNode *node)
{
    SBoundingVolumeTree::PSlotHeapNode()->Free(node);
}

// Stores a copy of e in slot, then fixes its child's parent link or tells
// the owner where its leaf now lives.
void Place(SBoundingVolumeTree &tree, SNode *node, SEntry *slot, const SEntry &e)
{
    if (slot != &e)
        *slot = e;
    if (slot->type == SBoundingVolumeTree::ENTRYK_Inner)
        PNode(*slot)->parent = node;
    else if (slot->type == SBoundingVolumeTree::ENTRYK_Leaf)
        tree.OnLeafPlaced(node, slot);
}

int CItems(const SEntry &e)
{
    return e.type == SBoundingVolumeTree::ENTRYK_Inner ? PNode(e)->count : 1;
}

// The items of c join e, which holds room for them.
bool FMerge(SBoundingVolumeTree &tree, SEntry *e, SNode *owner, const SEntry &c)
{
    if (e->type == SBoundingVolumeTree::ENTRYK_Inner) {
        SNode *d = PNode(*e);
        if (c.type == SBoundingVolumeTree::ENTRYK_Inner) {
            SNode *cn = PNode(c);
            for (int i = 0; i < cn->count; ++i) {
                SEntry *slot = &d->entries[d->count++];
                Place(tree, d, slot, cn->entries[i]);
            }
            FreeNode(cn);
        } else {
            SEntry *slot = &d->entries[d->count++];
            Place(tree, d, slot, c);
        }
    } else {
        SNode *d = PNodeNew(owner);
        if (!d)
            return false;
        const SEntry leaf = *e;
        d->count = 2;
        Place(tree, d, &d->entries[0], c);
        Place(tree, d, &d->entries[1], leaf);
        e->type = SBoundingVolumeTree::ENTRYK_Inner;
        e->payload = d;
    }
    GrowBox(*e, c);
    return true;
}

float UnionCost(SBoundingVolumeTree &tree, const SEntry &a, const SEntry &b)
{
    return tree.BoxCost(VecMin(a.min, b.min), VecMax(a.max, b.max));
}

} // namespace

namespace {

// Never destroyed, so trees that outlive the static destructors still give their nodes back.
SSlotHeapNeverDestroyed s_heapNode = {
    MEMK_Object,    s_cNodeHeapInitial, s_cNodeHeapGrow, "SBoundingVolumeTree::SNode",
    alignof(SNode), s_cbNodeSlot,       nullptr};
const SSlotHeapBuildEarly s_buildnode QM_INIT_EARLY(&s_heapNode);

} // namespace

CSlotHeap *SBoundingVolumeTree::PSlotHeapNode()
{
    return s_heapNode.P();
}

SBoundingVolumeTree::SBoundingVolumeTree()
{
    std::memset(static_cast<void *>(&m_entryRoot), 0, sizeof(m_entryRoot));
    m_entryRoot.type = ENTRYK_Removed;
}

SBoundingVolumeTree::~SBoundingVolumeTree()
{
    Clear();
}

float SBoundingVolumeTree::BoxCost(const SVec4 &min, const SVec4 &max)
{
    return LengthSq(max - min);
}

void SBoundingVolumeTree::OnLeafPlaced(SNode *, SEntry *) {}

uint64_t SBoundingVolumeTree::HandleOf(const SNode *node, const SEntry *entry)
{
    if (!node)
        return reinterpret_cast<uintptr_t>(entry) | s_tagRoot;
    return reinterpret_cast<uintptr_t>(node) | uint64_t(entry - node->entries);
}

SBoundingVolumeTree::SEntry *SBoundingVolumeTree::PEntryFromHandle(uint64_t handle)
{
    const uint64_t tag = handle & s_grfHandleTag;
    const uintptr_t base = uintptr_t(handle & ~s_grfHandleTag);
    if (tag == s_tagRoot)
        return reinterpret_cast<SEntry *>(base);
    return &reinterpret_cast<SNode *>(base)->entries[tag];
}

bool SBoundingVolumeTree::Insert(const SEntry &n)
{
    // Non-finite boxes have no usable cost: they would steer nothing.
    if (n.type != ENTRYK_Leaf || !FFiniteBox(n))
        return false;
    if (m_entryRoot.type == ENTRYK_Inner && PNode(m_entryRoot)->fDirty)
        Refit(m_entryRoot);
    if (m_entryRoot.type == ENTRYK_Removed) {
        Place(*this, nullptr, &m_entryRoot, n);
        return true;
    }

    SEntry c = n;
    SEntry *e = &m_entryRoot;
    SNode *owner = nullptr;
    for (;;) {
        if (c.type == ENTRYK_Inner && e->type == ENTRYK_Leaf) {
            const SEntry t = *e;
            *e = c;
            c = t;
            PNode(*e)->parent = owner;
        }
        if (e->type == ENTRYK_Removed) {
            // Tidying drops removed entries before any descent; should one
            // remain, the carried entry takes its place.
            Place(*this, owner, e, c);
            return true;
        }
        const int nc = CItems(c);
        const int ne = CItems(*e);
        if (ne + nc <= s_cEntryNode)
            return FMerge(*this, e, owner, c);

        // e is inner: find the two items cheapest to join, ties to the first met.
        SNode *d = PNode(*e);
        float best = FLT_MAX;
        int iBest = 0, kBest = -1; // kBest -1: the carried entry
        for (int i = 0; i < ne; ++i) {
            for (int k = i - 1; k >= 0; --k) {
                const float cost = UnionCost(*this, d->entries[i], d->entries[k]);
                if (cost < best) {
                    best = cost;
                    iBest = i;
                    kBest = k;
                }
            }
            const float cost = UnionCost(*this, d->entries[i], c);
            if (cost < best) {
                best = cost;
                iBest = i;
                kBest = -1;
            }
        }
        GrowBox(*e, c);
        if (kBest >= 0) {
            const SEntry t = d->entries[kBest];
            Place(*this, d, &d->entries[kBest], c);
            c = t;
        }
        owner = d;
        e = &d->entries[iBest];
    }
}

void SBoundingVolumeTree::Remove(uint64_t handle)
{
    const uint64_t tag = handle & s_grfHandleTag;
    if ((handle & ~s_grfHandleTag) == 0 || (tag >= uint64_t(s_cEntryNode) && tag != s_tagRoot))
        return;
    SEntry *e = PEntryFromHandle(handle);
    if (e->type != ENTRYK_Leaf)
        return;
    e->type = ENTRYK_Removed;
    SNode *node = tag == s_tagRoot ? nullptr : reinterpret_cast<SNode *>(uintptr_t(handle & ~s_grfHandleTag));
    for (; node && !node->fDirty; node = node->parent)
        node->fDirty = 1;
}

void SBoundingVolumeTree::Refit(SEntry &e)
{
    SNode *d = PNode(e);
    if (!d->fDirty)
        return;
    d->fDirty = 0;
    for (int i = 0; i < d->count; ++i) {
        if (d->entries[i].type == ENTRYK_Inner)
            Refit(d->entries[i]);
    }
    int cRemoved = 0;
    int cChildMin = s_cEntryNode;
    for (int i = 0; i < d->count; ++i) {
        const SEntry &entry = d->entries[i];
        if (entry.type == ENTRYK_Removed)
            ++cRemoved;
        else if (entry.type == ENTRYK_Inner && PNode(entry)->count < cChildMin)
            cChildMin = PNode(entry)->count;
    }
    if (cRemoved == 0 && cChildMin + d->count - 1 > s_cEntryNode)
        return;
    int cLive = d->count - cRemoved;
    if (cLive == 0) {
        FreeNode(d);
        e.type = ENTRYK_Removed;
        e.payload = nullptr;
        return;
    }

    // Drop removed entries and pull up the entries of children that fit.
    SEntry aBuf[s_cEntryNode];
    int cBuf = 0;
    for (int i = 0; i < d->count; ++i) {
        const SEntry &entry = d->entries[i];
        if (entry.type == ENTRYK_Removed)
            continue;
        if (entry.type == ENTRYK_Inner) {
            SNode *child = PNode(entry);
            if (cLive - 1 + child->count <= s_cEntryNode) {
                for (int k = 0; k < child->count; ++k)
                    aBuf[cBuf++] = child->entries[k];
                cLive += child->count - 1;
                FreeNode(child);
                continue;
            }
        }
        aBuf[cBuf++] = entry;
    }
    std::memset(static_cast<void *>(d->entries), 0, sizeof(d->entries));
    std::memcpy(static_cast<void *>(d->entries), aBuf, sizeof(SEntry) * size_t(cBuf));
    d->count = cBuf;
    SAabb box = g_aabbEmpty;
    for (int i = 0; i < cBuf; ++i) {
        box.min = VecMin(box.min, d->entries[i].min);
        box.max = VecMax(box.max, d->entries[i].max);
        Place(*this, d, &d->entries[i], d->entries[i]);
    }
    e.min = box.min;
    e.max = box.max;
}

void SBoundingVolumeTree::QueryBox(const SVec4 &min, const SVec4 &max, CScratchAry<uint64_t> &out)
{
    if (m_entryRoot.type == ENTRYK_Removed || !FOverlaps(m_entryRoot, min, max))
        return;
    if (m_entryRoot.type == ENTRYK_Leaf) {
        out.Append(HandleOf(nullptr, &m_entryRoot));
        return;
    }
    // Depth-first; a tree too deep for the local stack spills to the heap
    // rather than skipping subtrees.
    SNode *apStack[s_cQueryStack];
    int cStack = 0;
    CAry<SNode *> aryOverflow(MEMK_Object);
    apStack[cStack++] = PNode(m_entryRoot);
    while (cStack > 0 || aryOverflow.C() > 0) {
        SNode *node = aryOverflow.C() > 0 ? aryOverflow[--aryOverflow.m_c] : apStack[--cStack];
        for (int i = 0; i < node->count; ++i) {
            const SEntry &entry = node->entries[i];
            if (entry.type == ENTRYK_Removed || !FOverlaps(entry, min, max))
                continue;
            if (entry.type == ENTRYK_Inner) {
                if (cStack < s_cQueryStack)
                    apStack[cStack++] = PNode(entry);
                else
                    aryOverflow.Append(PNode(entry));
            } else {
                out.Append(HandleOf(node, &entry));
            }
        }
    }
}

void SBoundingVolumeTree::Clear()
{
    if (m_entryRoot.type == ENTRYK_Inner) {
        CAllocStackFrame frame;
        {
            CScratchAry<SNode *> aryPending(0, MEMK_Object);
            aryPending.Append(PNode(m_entryRoot));
            while (aryPending.C() > 0) {
                SNode *node = aryPending[--aryPending.m_c];
                for (int i = 0; i < node->count; ++i) {
                    if (node->entries[i].type == ENTRYK_Inner && !aryPending.Append(PNode(node->entries[i])))
                        FatalOutOfMemory(sizeof(SNode *), "SBoundingVolumeTree::Clear");
                }
                FreeNode(node);
            }
        }
    }
    m_entryRoot.type = ENTRYK_Removed;
    m_entryRoot.payload = nullptr;
}
