#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CGlobSet;
class CRenderView;

// A visible glob slot found by a view's culling.
struct SVisiblePart
{
    CGlobSet *pinst;
    uint32_t iSlot;
    int8_t bFade;  // 0 shown; positive fading in, negative fading out
    uint8_t fNear; // close to the main camera
};
static_assert(sizeof(SVisiblePart) == 16);

// One draw item of a view: the part and the pass slot it was submitted for (-1: all).
struct SDrawItem
{
    SVisiblePart part;
    int32_t passSlot;
};

// The builder through which one job adds items to one view; its items reach the view as one
// packet when it is flushed. Owned by one thread.
class CDrawList
{
public:
    CDrawList() = default;
    ~CDrawList() { m_aitem.FreeHeapBuffer(); }
    CDrawList(const CDrawList &) = delete;
    CDrawList &operator=(const CDrawList &) = delete;

    void Init(CRenderView *pview);
    // Hands the pending items to the view; the list is empty afterwards.
    void Flush(CRenderView *pview);

    CRenderView *m_pview = nullptr;
    CAry<SDrawItem> m_aitem{MEMK_Ary};
};

// One item per part whose instance is not hidden.
void SubmitVisibleParts(CDrawList *pdl, const SVisiblePart *apart, int cPart);
void SubmitVisiblePartsForSlot(CDrawList *pdl, int passSlot, const SVisiblePart *apart, int cPart);
