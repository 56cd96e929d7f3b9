#include "ne/gadget/gadgetmgr.h"

#include "ne/anim/animset.h"
#include "ne/core/allocstack.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/scratchary.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"

#include <cstring>

namespace {

constexpr int32_t kgrfClassesExclusive = 0x5; // classes 0 and 2 never go together
constexpr uint32_t kgrfAbilityActive = 0x3;

int32_t s_idGroupNext = 0; // shared by all managers; main thread

// Reads a field of a script structure value at its offset.
template <class T> T FieldAt(const void *pvValue, int ib)
{
    T t;
    std::memcpy(&t, static_cast<const uint8_t *>(pvValue) + ib, sizeof(T));
    return t;
}

} // namespace

CGadgetManager::CGadgetManager(CAnimSet *panimsetOwner) : m_panimset(panimsetOwner)
{
    m_listeners.Add(0, ~uint64_t(0), nullptr, nullptr, nullptr);
}

int32_t CGadgetManager::PreserveWindowsFromList(const CSpliceList *plist)
{
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(uint64_t(HashName("SPreserveWindow")));
    const int ibWink = SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_wink")));
    const int ibParam = SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_oidParam")));
    const int ibMin = SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_systMin")));
    const int ibMax = SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_systMax")));
    if (ibWink < 0 || ibParam < 0 || ibMin < 0 || ibMax < 0)
        return -1;
    const int cElement = plist ? plist->count : 0;
    CAllocStackFrame frame;
    CScratchAry<SWindowRequest> areq(cElement);
    for (int i = 0; i < cElement; ++i) {
        const CSpliceStruct *pstruct = *static_cast<const CSpliceStruct *const *>(plist->PvAt(i));
        const void *pvValue = pstruct ? pstruct->data : nullptr;
        SWindowRequest *preq = areq.PAppend();
        if (!preq || !pvValue)
            return -1;
        *preq = {FieldAt<int32_t>(pvValue, ibWink), FieldAt<uint64_t>(pvValue, ibParam),
                 FieldAt<int32_t>(pvValue, ibMin), FieldAt<int32_t>(pvValue, ibMax)};
    }
    return PreserveWindows(areq.begin(), areq.C());
}

int32_t CGadgetManager::PreserveWindows(const SWindowRequest *areq, int cReq)
{
    if (cReq <= 0 || cReq > kcPreserveWindowMax)
        return -1;
    int32_t grfClass = 0;
    int32_t tickLatest = TICK_NEVER;
    for (int i = 0; i < cReq; ++i) {
        grfClass |= 1 << ClassifyVarkByName(areq[i].wink, areq[i].oidParam);
        const int32_t tick = areq[i].tickStart > areq[i].tickEnd ? areq[i].tickStart : areq[i].tickEnd;
        if (tick > tickLatest)
            tickLatest = tick;
    }
    if (tickLatest == TICK_NEVER || (grfClass & kgrfClassesExclusive) == kgrfClassesExclusive)
        return -1;
    SPreserveWindowGroup &group = m_agroup.Append({s_idGroupNext++, tickLatest, grfClass, {}, 0});
    for (int i = 0; i < cReq; ++i) {
        const int32_t tickEnd = areq[i].tickEnd == TICK_NEVER ? tickLatest : areq[i].tickEnd;
        group.aidRequest[group.cMember++] =
            m_panimset->AddRequestWithArg(areq[i].wink, areq[i].oidParam, areq[i].tickStart, tickEnd);
    }
    return group.id;
}

int32_t CGadgetManager::WindowGroupOfRequest(int32_t idRequest) const
{
    for (const SPreserveWindowGroup &group : m_agroup) {
        for (int i = 0; i < group.cMember; ++i) {
            if (group.aidRequest[i] == idRequest)
                return group.id;
        }
    }
    return -1;
}

void CGadgetManager::UnpreserveWindows(int32_t idGroup)
{
    for (int i = 0; i < m_agroup.C(); ++i) {
        if (m_agroup[i].id == idGroup) {
            m_agroup[i] = m_agroup[m_agroup.C() - 1];
            m_agroup.m_c -= 1;
            return;
        }
    }
}

bool CGadgetManager::FAnyAbilityActive() const
{
    for (uint32_t grf : m_agrfAbilityCurrent) {
        if (grf & kgrfAbilityActive)
            return true;
    }
    return false;
}
