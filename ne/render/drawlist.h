#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/render/drawitem.h"
#include "ne/render/globset.h"

#include <cstdint>
#include <mutex>

class CView;

// A visible glob slot found by a view's culling.
struct SVisiblePart
{
    CGlobSet *pinst;
    uint32_t iSlot;
    int8_t bFade;  // 0 shown; positive fading in, negative fading out
    uint8_t fNear; // close to the main camera
};
static_assert(sizeof(SVisiblePart) == 16);

// A visible part as the culling hands it to its view, with the pass slot it was submitted for
// (-1: all); kept apart from the draw items until the parts are drawn through their effects.
struct SVisiblePartItem
{
    SVisiblePart part;
    int32_t passSlot;
};

// A record that groups the items added for it (a shadow view, say): its group number.
struct SDrawGroupSource
{
    uint32_t group;
};

// The builder through which one thread adds what one view draws. Its arrays lie in the calling
// thread's scratch frame, opened before Init and closed after Flush. Items move into the frame's
// item pool as one packet per block of up to s_cItemMax.
class CDrawList
{
public:
    static constexpr int s_cItemMax = 2048;

    CDrawList() = default;
    ~CDrawList() { m_apartitem.FreeHeapBuffer(); }
    CDrawList(const CDrawList &) = delete;
    CDrawList &operator=(const CDrawList &) = delete;

    void Init(CRenderView *pview);
    // Moves the pending items into the pool and hands the visible parts to the view; nothing is
    // pending afterwards.
    void Flush(CRenderView *pview);
    void Flush() { Flush(m_prview); }
    void FlushItems();

    // An item of a model instance's glob slot under the effect's pass kind, grouped by the low
    // 5 bits of group.
    void AddItem(CFx *pfx, CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot, float flParam = 0.0f,
        uint32_t group = 0);
    void AddGroupedItem(const SDrawGroupSource *psrc, CFx *pfx, CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot);
    void AddEffectItem(CFx *pfx, void *pobject);
    void AddObjectItem(CFx *pfx, CGlobSet *pinst);
    void AddInstancedPart(CFx *pfx, const CGlobSet::SGlobSlot *pslot, void *pextra);
    // Items sorted by their 32-bit order alone, the value in the object field.
    void AddOrdered(uint32_t order, CFx *pfx, void *pv);
    void AddOrderedValue(uint32_t order, CFx *pfx, uint32_t fOrderBit, void *pv, const CGlobSet::SGlobSlot *pslot);
    void AddOrderedIndex(uint32_t order, CFx *pfx, intptr_t i);

    int CPending() const { return m_cPending; }

    CRenderView *m_prview = nullptr;
    CView *m_pview = nullptr;
    SVec4 m_posView = {0.0f, 0.0f, 0.0f, 1.0f}; // the origin of camera-relative matrices

    SDrawItem *m_aitem = nullptr;  // pending, s_cItemMax
    uint32_t *m_apassk = nullptr;  // their pass kinds
    int32_t m_cPending = 0;

    CAry<SVisiblePartItem> m_apartitem{MEMK_Ary};

private:
    // A pending slot with its pass kind, flushing first when all are taken.
    SDrawItem *PItemTake(uint32_t passk);
    void SetMatrix(SDrawItem *pitem, const CFx *pfx, const CGlobSet *pinst);
};

// Where an instance is placed in the world: its model's transform, else the origin.
void InstanceWorldMatrix(const CGlobSet *pinst, SXform *pxform);

// One item per part whose instance is not hidden.
void SubmitVisibleParts(CDrawList *pdl, const SVisiblePart *apart, int cPart);
void SubmitVisiblePartsForSlot(CDrawList *pdl, int passSlot, const SVisiblePart *apart, int cPart);
