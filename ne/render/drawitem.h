#pragma once

#include "ne/math/xform.h"
#include "ne/render/globset.h"

#include <atomic>
#include <cstdint>

class CFx;
class CRenderView;

// The pass kinds a packet keeps its items grouped by.
constexpr int kcDrawPassKind = 69;

// One thing to draw in one view: its sort key, the effect that draws it and what it draws.
// The low 16 bits of the key are 0 while the item is pending and its index in the frame's item
// pool once it is there.
struct SDrawItem
{
    uint64_t key;
    CFx *pfx;
    void *pobject; // the object or model instance drawn, or an ordered item's value; may be null
    const CGlobSet::SGlobSlot *pslot; // may be null
    void *pextra;      // the item's extra record, null when its effect asks for none
    int32_t iProbeCell;   // -1 none
    int32_t iProbeSample; // 1-based; 0 none taken; 0xFFFFF outside the grid; -1 not wanted
    float flParam;
    SXform mat; // x, y, z axis and translation rows; zero for items without a transform
};

// The probe answers an item keeps.
constexpr int32_t kiProbeOutsideGrid = 0xFFFFF;

// A block of items that one flush moved into the frame's pool, contiguous there and grouped by
// pass kind in ascending order: kind 0 runs from base to aiEnd[0], kind k from aiEnd[k - 1] to
// aiEnd[k]. Linked into its render view.
struct SDrawPacket
{
    SDrawPacket *pnext;
    SDrawPacket *pprev;
    uint16_t iBase;
    uint16_t aiEnd[kcDrawPassKind];
};

// One of the frame's shared pools: reservations are single atomic adds on the counter, so a
// count above the capacity means some block was dropped.
template <class T> struct SDrawPool
{
    T *a = nullptr;
    std::atomic<int32_t> c{0};
    int32_t cMax = 0;

    // Points the pool at a fresh array of cMax elements and empties it.
    void Reset(T *aNew, int32_t cMaxNew)
    {
        a = aNew;
        cMax = cMaxNew;
        c.store(0, std::memory_order_relaxed);
    }
};

// The frame's pools of draw items and packets; the render context points them at its frame
// memory each frame. Pool indices are 16-bit in keys and packets.
extern SDrawPool<SDrawItem> g_drawItemPool;
extern SDrawPool<SDrawPacket> g_drawPacketPool;
