#include "ne/render/drawlist.h"

#include "ne/core/allocstack.h"
#include "ne/render/fx.h"
#include "ne/render/glob.h"
#include "ne/render/passkinds.h"
#include "ne/render/renderview.h"
#include "ne/render/shader.h"

#include "ne/camera/view.h"

#include <cstring>

SDrawPool<SDrawItem> g_drawItemPool;
SDrawPool<SDrawPacket> g_drawPacketPool;

namespace {

constexpr uint32_t kpasskObjectId = 15;
constexpr uint32_t kpasskDistanceBiased = 43;
constexpr uint32_t kpasskSlotGroupA = 22;
constexpr uint32_t kpasskSlotGroupB = 23;

constexpr int kshiftKeyId = 16;
constexpr int kshiftKeyInstanced = 32;
constexpr int kshiftKeyMaterial = 33;
constexpr int kshiftKeySlot = 47;
constexpr int kshiftKeyGroup = 59;
constexpr int kshiftKeyOrderBit = 31;
constexpr int kshiftKeyOrder = 32;

constexpr SXform kxformIdentity = {{g_vecXAxis, g_vecYAxis, g_vecZAxis, g_vecOrigin}};

uint64_t MaterialId(const SShader *pshader)
{
    return pshader ? (pshader->m_idSet & 0x3FFFu) : 0;
}

// Globs carry no id of their own yet: their address stands in, which keeps the items of one
// glob together in a sort.
uint64_t GlobId(const SGlob *pglob)
{
    return (reinterpret_cast<uintptr_t>(pglob) >> 4) & 0xFFFFu;
}

uint64_t SlotIndex(const CFx *pfx, uint32_t mask)
{
    return static_cast<uint32_t>(pfx->m_islot) & mask;
}

uint32_t BitsOf(float fl)
{
    uint32_t dw;
    std::memcpy(&dw, &fl, sizeof(dw));
    return dw;
}

} // namespace

void CDrawList::Init(CRenderView *pview)
{
    m_prview = pview;
    m_pview = pview ? pview->m_pview : nullptr;
    m_posView = m_pview ? m_pview->m_posRenderOrigin : g_vecOrigin;
    CAllocStack *pstack = PAllocStack();
    m_aitem = static_cast<SDrawItem *>(pstack->PvAllocRaw(sizeof(SDrawItem) * s_cItemMax, alignof(SDrawItem)));
    m_apassk = static_cast<uint32_t *>(pstack->PvAllocRaw(sizeof(uint32_t) * s_cItemMax, alignof(uint32_t)));
    m_cPending = 0;
    m_apartitem.m_c = 0;
}

void CDrawList::Flush(CRenderView *pview)
{
    if (m_cPending > 0)
        FlushItems();
    if (pview && m_apartitem.C() > 0)
        pview->AddPacket(m_apartitem.begin(), m_apartitem.C());
    m_apartitem.m_c = 0;
}

void CDrawList::FlushItems()
{
    const int cItem = m_cPending;
    m_cPending = 0;
    if (cItem == 0)
        return;

    // A pool that ran out stays out for the frame: every later block is dropped as well.
    const int32_t cPacket = g_drawPacketPool.c.fetch_add(1, std::memory_order_relaxed) + 1;
    if (cPacket > g_drawPacketPool.cMax)
        return;
    const int32_t cUsed = g_drawItemPool.c.fetch_add(cItem, std::memory_order_relaxed) + cItem;
    if (cUsed > g_drawItemPool.cMax)
        return;
    const int iBase = cUsed - cItem;

    SDrawPacket *ppacket = &g_drawPacketPool.a[cPacket - 1];
    std::memset(ppacket, 0, sizeof(*ppacket));

    // Counting sort by pass kind: each kind's items contiguous, in the order they were added.
    uint16_t aiStart[kcDrawPassKind] = {};
    for (int i = 0; i < cItem; ++i)
        ++aiStart[m_apassk[i]];
    uint16_t iStart = 0;
    for (uint16_t &c : aiStart) {
        const uint16_t cKind = c;
        c = iStart;
        iStart = static_cast<uint16_t>(iStart + cKind);
    }
    for (int i = 0; i < cItem; ++i) {
        const int iPool = iBase + aiStart[m_apassk[i]]++;
        SDrawItem &item = g_drawItemPool.a[iPool];
        item = m_aitem[i];
        item.key = (item.key & ~0xFFFFull) | static_cast<uint16_t>(iPool);
    }
    ppacket->iBase = static_cast<uint16_t>(iBase);
    for (int k = 0; k < kcDrawPassKind; ++k)
        ppacket->aiEnd[k] = static_cast<uint16_t>(iBase + aiStart[k]);

    if (m_prview)
        m_prview->LinkPacket(ppacket);
}

SDrawItem *CDrawList::PItemTake(uint32_t passk)
{
    if (m_cPending >= s_cItemMax)
        FlushItems();
    // A kind outside the packet's table would be counted nowhere; the last kind takes it.
    m_apassk[m_cPending] = passk < kcDrawPassKind ? passk : kcDrawPassKind - 1;
    SDrawItem *pitem = &m_aitem[m_cPending++];
    pitem->pextra = nullptr;
    pitem->iProbeCell = -1;
    pitem->iProbeSample = -1;
    pitem->flParam = 0.0f;
    pitem->pslot = nullptr;
    pitem->pobject = nullptr;
    return pitem;
}

void InstanceWorldMatrix(const CGlobSet *pinst, SXform *pxform)
{
    const SGlobSetModel *pmodel = pinst ? pinst->m_pmodel : nullptr;
    if (pmodel && pinst->m_iXform >= 0 && pinst->m_iXform < pmodel->cXform)
        *pxform = pmodel->axform[pinst->m_iXform];
    else
        *pxform = kxformIdentity;
}

void CDrawList::SetMatrix(SDrawItem *pitem, const CFx *pfx, const CGlobSet *pinst)
{
    InstanceWorldMatrix(pinst, &pitem->mat);
    if (pfx->m_grfConst & kgrfFxConstCameraRelative) {
        SVec4 &t = pitem->mat.row[3];
        t.x -= m_posView.x;
        t.y -= m_posView.y;
        t.z -= m_posView.z;
    }
}

void CDrawList::AddItem(CFx *pfx, CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot, float flParam, uint32_t group)
{
    const uint32_t passk = pfx->m_passk;
    SDrawItem *pitem = PItemTake(passk);
    SetMatrix(pitem, pfx, pinst);

    if (g_passkDistanceSorted.FIsSet(static_cast<int>(passk))) {
        const SVec4 &t = pitem->mat.row[3];
        uint32_t dw = BitsOf(t.x * t.x + t.y * t.y + t.z * t.z);
        if (passk == kpasskDistanceBiased)
            dw -= group;
        const uint32_t dist = 0u - dw;
        pitem->key = (SlotIndex(pfx, 0xFFFF) << kshiftKeyId) | (static_cast<uint64_t>(dist) << kshiftKeyOrder);
    } else {
        if (pslot && (passk == kpasskSlotGroupA || passk == kpasskSlotGroupB))
            group = pslot->pglob ? pslot->pglob->m_iGroup : 0;
        const uint64_t id = passk == kpasskObjectId ? (pinst ? static_cast<uint16_t>(pinst->m_serial) : 0)
                                                    : (pslot ? GlobId(pslot->pglob) : 0);
        pitem->key = (id << kshiftKeyId) | (MaterialId(pslot ? pslot->pshader : nullptr) << kshiftKeyMaterial) |
                     (SlotIndex(pfx, 0xFFF) << kshiftKeySlot) | (static_cast<uint64_t>(group & 0x1F) << kshiftKeyGroup);
    }
    pitem->pfx = pfx;
    pitem->pobject = pinst;
    pitem->pslot = pslot;
    pitem->flParam = flParam;

    // No probe grid is kept yet: a wanted cell lies outside it and no sample is taken.
    if (pfx->m_grfConst & kgrfFxConstProbeSample)
        pitem->iProbeSample = 0;
    else if (pfx->m_grfConst & kgrfFxConstProbeCell)
        pitem->iProbeSample = kiProbeOutsideGrid;
}

void CDrawList::AddGroupedItem(const SDrawGroupSource *psrc, CFx *pfx, CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot)
{
    SDrawItem *pitem = PItemTake(pfx->m_passk);
    SetMatrix(pitem, pfx, pinst);
    const uint64_t group = psrc ? psrc->group & 0x1F : 0;
    pitem->key = ((pslot ? GlobId(pslot->pglob) : 0) << kshiftKeyId) |
                 (MaterialId(pslot ? pslot->pshader : nullptr) << kshiftKeyMaterial) |
                 (SlotIndex(pfx, 0xFFF) << kshiftKeySlot) | (group << kshiftKeyGroup);
    pitem->pfx = pfx;
    pitem->pobject = pinst;
    pitem->pslot = pslot;
}

void CDrawList::AddEffectItem(CFx *pfx, void *pobject)
{
    SDrawItem *pitem = PItemTake(pfx->m_passk);
    pitem->key = SlotIndex(pfx, 0xFFF) << kshiftKeySlot;
    pitem->pfx = pfx;
    pitem->pobject = pobject;
    pitem->mat = {};
}

void CDrawList::AddObjectItem(CFx *pfx, CGlobSet *pinst)
{
    SDrawItem *pitem = PItemTake(pfx->m_passk);
    const SShader *pshader = pinst && pinst->m_cSlot > 0 ? pinst->m_aslot[0].pshader : nullptr;
    pitem->key = (MaterialId(pshader) << kshiftKeyMaterial) | (SlotIndex(pfx, 0xFFF) << kshiftKeySlot);
    pitem->pfx = pfx;
    pitem->pobject = pinst;
    SetMatrix(pitem, pfx, pinst);
}

void CDrawList::AddInstancedPart(CFx *pfx, const CGlobSet::SGlobSlot *pslot, void *pextra)
{
    SDrawItem *pitem = PItemTake(pfx->m_passk);
    pitem->key = ((pslot ? GlobId(pslot->pglob) : 0) << kshiftKeyId) | (1ull << kshiftKeyInstanced) |
                 (MaterialId(pslot ? pslot->pshader : nullptr) << kshiftKeyMaterial) |
                 (SlotIndex(pfx, 0xFFF) << kshiftKeySlot);
    pitem->pfx = pfx;
    pitem->pslot = pslot;
    pitem->pextra = pextra;
    pitem->mat = kxformIdentity;
}

void CDrawList::AddOrderedValue(uint32_t order, CFx *pfx, uint32_t fOrderBit, void *pv, const CGlobSet::SGlobSlot *pslot)
{
    SDrawItem *pitem = PItemTake(pfx->m_passk);
    pitem->key = (SlotIndex(pfx, 0x7FFF) << kshiftKeyId) | (static_cast<uint64_t>(fOrderBit & 1) << kshiftKeyOrderBit) |
                 (static_cast<uint64_t>(order) << kshiftKeyOrder);
    pitem->pfx = pfx;
    pitem->pobject = pv;
    pitem->pslot = pslot;
    pitem->mat = {};
}

void CDrawList::AddOrdered(uint32_t order, CFx *pfx, void *pv)
{
    AddOrderedValue(order, pfx, 0, pv, nullptr);
}

void CDrawList::AddOrderedIndex(uint32_t order, CFx *pfx, intptr_t i)
{
    AddOrderedValue(order, pfx, 1, reinterpret_cast<void *>(i), nullptr);
}

void SubmitVisiblePartsForSlot(CDrawList *pdl, int passSlot, const SVisiblePart *apart, int cPart)
{
    pdl->m_apartitem.Reserve(pdl->m_apartitem.C() + cPart);
    for (int i = 0; i < cPart; ++i) {
        if (apart[i].pinst->m_fHidden)
            continue;
        pdl->m_apartitem.Append({apart[i], passSlot});
    }
}

void SubmitVisibleParts(CDrawList *pdl, const SVisiblePart *apart, int cPart)
{
    SubmitVisiblePartsForSlot(pdl, -1, apart, cPart);
}

void CRenderView::AddPacket(const SVisiblePartItem *aitem, int citem)
{
    std::lock_guard<std::mutex> lock(m_mutexPacket);
    m_apacket.emplace_back(aitem, aitem + citem);
}

void CRenderView::LinkPacket(SDrawPacket *ppacket)
{
    std::lock_guard<std::mutex> lock(m_mutexPacket);
    ppacket->pnext = nullptr;
    ppacket->pprev = m_ppacketLast;
    if (m_ppacketLast)
        m_ppacketLast->pnext = ppacket;
    else
        m_ppacketFirst = ppacket;
    m_ppacketLast = ppacket;
}
