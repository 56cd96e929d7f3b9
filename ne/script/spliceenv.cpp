#include "ne/script/spliceenv.h"

#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/object/property.h"
#include "ne/script/basic.h"
#include "ne/script/materialise.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"
#include "ne/script/splicethread.h"

#include <cstring>
#include <new>

static_assert(sizeof(CSpliceEnv) <= 152, "the \"CSpliceEnv\" heap's slot size");

namespace {

constexpr uint32_t kgrfIndex = 0x3FFFFFFF; // the index bits of the list links
constexpr int kcbDeferredEntry = int(sizeof(CLambda));
constexpr int kcbChildEntry = int(sizeof(CSpliceThread *));

} // namespace

// The two environment lists and the collector's state, main thread.
namespace SpliceEnvLists {

uint32_t s_iRootHead = 0;
uint32_t s_iCandidateHead = 0;
uint32_t s_iSweepCursor = 0;
uint32_t s_iSweepWalk = 0; // the sweep's position while it runs
uint8_t s_bPhase = 0;

CSpliceEnv *PEnvFromIndex(uint32_t i)
{
    return i ? static_cast<CSpliceEnv *>(g_slotheapSpliceEnv.PSlotFromIndex(int(i))) : nullptr;
}

uint32_t IndexOf(const CSpliceEnv *penv)
{
    return uint32_t(g_slotheapSpliceEnv.IndexFromSlot(penv));
}

} // namespace SpliceEnvLists

using namespace SpliceEnvLists;

bool SpliceClass::FHasOnlySpawnHandlers() const
{
    static const uint64_t s_akeySpawn[] = {uint64_t(HashName("OnApplyProps")), uint64_t(HashName("OnSpawn")),
                                           uint64_t(HashName("OnPostSpawn"))};
    for (int i = 0; i < m_cMember; ++i) {
        const uint64_t key = m_amemberHash[i];
        if (key != s_akeySpawn[0] && key != s_akeySpawn[1] && key != s_akeySpawn[2])
            return false;
    }
    return true;
}

int SpliceClass::CountEntriesOfKind(int32_t kind) const
{
    int c = 0;
    for (int i = 0; i < m_cdesc; ++i)
        c += m_apdesc[i].m_kind == kind;
    return c;
}

void CLambda::CopyFrom(const CLambda &lam)
{
    *this = lam;
    Retain();
}

void CLambda::Assign(const CLambda &lam)
{
    lam.Retain();
    Release();
    *this = lam;
}

void CLambda::Clear()
{
    Release();
    *this = CLambda{};
}

void CLambda::Retain() const
{
    AddRefSpliceEnv(penv);
}

void CLambda::Release() const
{
    ReleaseSpliceEnv(penv);
}

void CSpliceEnv::AllocLocals(uint32_t cb, const uint8_t *pbImage)
{
    cb &= 0xFFFF;
    if (cb != 0) {
        m_cbLocals = uint16_t(cb);
        m_pbLocals = static_cast<uint8_t *>(CBinnedSlotHeaps::PvAlloc(cb));
        m_releaseList.SetBase(m_pbLocals);
    }
    if (!m_pbLocals)
        return;
    if (pbImage)
        std::memcpy(m_pbLocals, pbImage, cb);
    else
        std::memset(m_pbLocals, 0, cb);
    if (!m_pclass)
        return;
    for (int i = 1; i < m_pclass->m_cmember; ++i) {
        const SSpliceMember &member = m_pclass->m_amember[i];
        const vark vk = VarkFromSpliceType(member.type);
        if (member.ib < 0 || uint32_t(member.ib) + uint32_t(VarkSize(vk)) > m_cbLocals)
            continue;
        uint8_t *pb = m_pbLocals + member.ib;
        MaterialiseValue(pb, vk, this);
        if (FVarkIsRef(vk) && vk != kVarkProc)
            m_releaseList.SetKind(pb, vk);
    }
}

void CSpliceEnv::AllocFrame(uint32_t cbLocals, uint32_t cDeferred, uint32_t cChild)
{
    const uint32_t cbLocalsRounded = (cbLocals + 7) & ~7u;
    const uint32_t cb = cbLocalsRounded + kcbDeferredEntry * cDeferred + kcbChildEntry * cChild;
    if (cb == 0)
        return;
    uint8_t *pb = static_cast<uint8_t *>(CBinnedSlotHeaps::PvAlloc(cb));
    if (!pb)
        return;
    std::memset(pb, 0, cb);
    m_pbLocals = pb;
    m_alamDeferred = reinterpret_cast<CLambda *>(pb + cbLocalsRounded);
    m_apthreadChild = reinterpret_cast<CSpliceThread **>(pb + cbLocalsRounded + kcbDeferredEntry * cDeferred);
    m_cbLocals = uint16_t(cbLocalsRounded);
    m_cbDeferred = uint8_t(kcbDeferredEntry * cDeferred);
    m_cbChild = uint8_t(kcbChildEntry * cChild);
    m_releaseList.SetBase(pb);
}

void CSpliceEnv::ResizeLocals(uint32_t cb)
{
    cb &= 0xFFFF;
    if (cb == 0)
        return;
    m_cbLocals = uint16_t(cb);
    m_pbLocals = static_cast<uint8_t *>(CBinnedSlotHeaps::PvAlloc(cb));
    m_releaseList.SetBase(m_pbLocals);
}

void CSpliceEnv::WriteLocal(uint32_t ib, const void *pv, uint32_t cb)
{
    std::memcpy(m_pbLocals + ib, pv, cb);
}

void CSpliceEnv::StoreValue(uint32_t ib, const void *pv, vark vk)
{
    uint8_t *pb = m_pbLocals + ib;
    if (vk != kVarkProc) {
        if (FVarkIsRef(vk)) {
            // Retain first: the new value may be the one the slot holds.
            alignas(16) uint8_t abNew[16];
            std::memcpy(abNew, pv, size_t(VarkSize(vk)));
            const vark vkOld = m_releaseList.SetKind(pb, vk);
            ScriptValue::Retain(abNew, vk);
            if (vkOld != kVarkNone)
                ScriptValue::Release(pb, vkOld);
            std::memcpy(pb, abNew, size_t(VarkSize(vk)));
            CValueReleaseList::MoveWeak(pb, abNew, vk);
        } else {
            if (const vark vkOld = m_releaseList.SetKind(pb, vk); vkOld != kVarkNone)
                ScriptValue::Release(pb, vkOld);
            std::memcpy(pb, pv, size_t(VarkSize(vk)));
        }
        return;
    }
    const CLambda &lam = *static_cast<const CLambda *>(pv);
    const bool fSelf = lam.penv == this;
    if (!fSelf)
        lam.Retain();
    const vark vkOld = m_releaseList.SetKind(pb, fSelf ? kVarkVoid : kVarkProc);
    if (vkOld == kVarkProc)
        reinterpret_cast<CLambda *>(pb)->Release();
    std::memcpy(pb, &lam, sizeof(CLambda));
}

void CSpliceEnv::StoreValueInit(uint32_t ib, const void *pv, vark vk)
{
    uint8_t *pb = m_pbLocals + ib;
    if (vk == kVarkProc) {
        const CLambda &lam = *static_cast<const CLambda *>(pv);
        std::memcpy(pb, &lam, sizeof(CLambda));
        if (lam.penv == this) {
            m_releaseList.SetKind(pb, kVarkVoid);
            return;
        }
        lam.Retain();
        m_releaseList.SetKind(pb, kVarkProc);
        return;
    }
    std::memcpy(pb, pv, size_t(VarkSize(vk)));
    if (FVarkIsRef(vk)) {
        ScriptValue::Retain(pb, vk);
        m_releaseList.SetKind(pb, vk);
    }
}

void CSpliceEnv::DropLocalsAbove(uint32_t ib)
{
    if (ib + 8 <= m_cbLocals)
        m_releaseList.ReleaseRange(m_pbLocals + ib, m_cbLocals - ib);
}

void CSpliceEnv::PushDeferred(const CLambda &lam)
{
    if ((m_cDeferred + 1) * kcbDeferredEntry > m_cbDeferred) {
        lam.Release(); // no room was reserved: the block is dropped with its reference
        return;
    }
    m_alamDeferred[m_cDeferred++] = lam;
}

CLambda CSpliceEnv::PopDeferred()
{
    CLambda lam = m_alamDeferred[--m_cDeferred];
    lam.Retain();
    return lam;
}

void CSpliceEnv::PushChildThread(CSpliceThread *pthread)
{
    if ((m_cChild + 1) * kcbChildEntry > m_cbChild)
        return; // no room was reserved: the thread is not tied to the scope
    pthread->AddRef();
    m_apthreadChild[m_cChild++] = pthread;
}

CSpliceThread *CSpliceEnv::PopChildThread()
{
    return m_apthreadChild[--m_cChild];
}

void CSpliceEnv::ReleaseLocals()
{
    m_releaseList.ReleaseAll();
    m_releaseList.SetBase(nullptr);
    while (m_cChild > 0)
        PopChildThread()->Release();
    // Deferred blocks that never ran give their references back.
    while (m_cDeferred > 0)
        m_alamDeferred[--m_cDeferred].Release();
    CBinnedSlotHeaps::Free(uint64_t(m_cbLocals) + m_cbDeferred + m_cbChild, m_pbLocals);
    m_pbLocals = nullptr;
    m_alamDeferred = nullptr;
    m_apthreadChild = nullptr;
    m_cbLocals = 0;
    m_cbDeferred = m_cbChild = m_cDeferred = m_cChild = 0;
}

void CSpliceEnv::DetachParent()
{
    CSpliceEnv *penvParent = m_pParent;
    m_pParent = nullptr;
    ReleaseSpliceEnv(penvParent);
    ReleaseLocals();
}

void CSpliceEnv::Kill()
{
    m_grf |= kgrfDead;
    ReleaseLocals();
    m_releaseList.Destroy();
    ReleaseSpliceEnv(m_pParent);
    Unlink();
}

void CSpliceEnv::Release()
{
    if (--m_cRef > 0)
        return;
    Kill();
    this->~CSpliceEnv();
    g_slotheapSpliceEnv.Free(this);
}

void CSpliceEnv::Reset()
{
    new (this) CSpliceEnv;
    m_mark = s_bPhase;
    const uint32_t i = IndexOf(this);
    m_nextIndex = s_iCandidateHead;
    if (CSpliceEnv *penvHead = PEnvFromIndex(s_iCandidateHead))
        penvHead->m_prevIndex = (penvHead->m_prevIndex & ~kgrfIndex) | i;
    s_iCandidateHead = i;
}

void CSpliceEnv::Unlink()
{
    const uint32_t i = IndexOf(this);
    const uint32_t iPrev = m_prevIndex & kgrfIndex, iNext = m_nextIndex & kgrfIndex;
    if (s_iSweepCursor == i)
        s_iSweepCursor = iNext;
    if (s_iSweepWalk == i)
        s_iSweepWalk = iNext;
    if (CSpliceEnv *penvPrev = PEnvFromIndex(iPrev))
        penvPrev->m_nextIndex = (penvPrev->m_nextIndex & ~kgrfIndex) | iNext;
    else if (s_iRootHead == i)
        s_iRootHead = iNext;
    else if (s_iCandidateHead == i)
        s_iCandidateHead = iNext;
    if (CSpliceEnv *penvNext = PEnvFromIndex(iNext))
        penvNext->m_prevIndex = (penvNext->m_prevIndex & ~kgrfIndex) | iPrev;
    m_prevIndex &= ~kgrfIndex;
    m_nextIndex &= ~kgrfIndex;
}

namespace {

void LinkAtHead(CSpliceEnv *penv, uint32_t *piHead)
{
    const uint32_t i = IndexOf(penv);
    penv->m_nextIndex = (penv->m_nextIndex & ~kgrfIndex) | *piHead;
    penv->m_prevIndex &= ~kgrfIndex;
    if (CSpliceEnv *penvHead = PEnvFromIndex(*piHead))
        penvHead->m_prevIndex = (penvHead->m_prevIndex & ~kgrfIndex) | i;
    *piHead = i;
}

} // namespace

void CSpliceEnv::MoveToCandidates()
{
    Unlink();
    LinkAtHead(this, &s_iCandidateHead);
    m_grf &= uint8_t(~kgrfRoot);
}

void CSpliceEnv::MoveToRoots()
{
    Unlink();
    LinkAtHead(this, &s_iRootHead);
    m_grf |= kgrfRoot;
}

CSpliceEnv *PSpliceEnvNew(const SpliceClass *pclass, CBasic *pobj, CBasic *pobjSpawnContext)
{
    if (!pclass)
        return nullptr;
    if (g_slotheapSpliceEnv.m_cSlotUsed >= g_slotheapSpliceEnv.m_cSlot)
        SpliceCollect();
    void *pv = g_slotheapSpliceEnv.PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(CSpliceEnv), "CSpliceEnv");
    CSpliceEnv *penv = static_cast<CSpliceEnv *>(pv);
    penv->Reset();
    penv->m_cRef = 1;
    penv->MoveToRoots();
    penv->m_pclass = pclass;
    penv->m_pobj = pobj;
    penv->m_pobjSpawnContext = pobjSpawnContext;
    penv->AllocLocals(pclass->m_cbImage, pclass->m_pbImage);
    if (penv->m_pbLocals && penv->m_cbLocals >= sizeof(CBasic *))
        std::memcpy(penv->m_pbLocals, &pobj, sizeof(CBasic *));
    return penv;
}

void AddRefSpliceEnv(CSpliceEnv *penv)
{
    if (penv)
        penv->AddRef();
}

void ReleaseSpliceEnv(CSpliceEnv *penv)
{
    if (penv)
        penv->Release();
}

void CBasic::PushSpliceEnv(CSpliceEnv *penv)
{
    if (!penv)
        return;
    if (CSpliceEnv *penvOld = spliceEnv) {
        ReleaseSpliceEnv(penv->m_pParent);
        penv->m_pParent = penvOld; // the head's reference becomes the parent link
        penvOld->MoveToCandidates();
    }
    spliceEnv = penv;
}

void CBasic::PopSpliceEnv()
{
    CSpliceEnv *penv = spliceEnv;
    if (!penv)
        return;
    CSpliceEnv *penvParent = penv->m_pParent;
    AddRefSpliceEnv(penvParent);
    spliceEnv = penvParent;
    if (penvParent)
        penvParent->MoveToRoots();
    penv->MoveToCandidates();
    penv->Release();
}

void ReleaseSpliceEnvList(CBasic *pobj)
{
    CSpliceEnv *penv = pobj->spliceEnv;
    if (!penv)
        return;
    pobj->spliceEnv = nullptr;
    penv->MoveToCandidates();
    penv->Release();
}

void CBasic::ReleaseSpliceLocals()
{
    for (CSpliceEnv *penv = spliceEnv; penv; penv = penv->m_pParent)
        penv->ReleaseLocals();
}

bool FSpliceClassHasTag(const SpliceClass *pclass, uint64_t tag)
{
    for (int i = 0; pclass && i < pclass->m_ctag; ++i) {
        if (pclass->m_atag[i] == tag)
            return true;
    }
    return false;
}

bool CBasic::FSpliceEnvHasTag(uint64_t tag) const
{
    for (const CSpliceEnv *penv = spliceEnv; penv; penv = penv->m_pParent) {
        if (FSpliceClassHasTag(penv->m_pclass, tag))
            return true;
    }
    return false;
}
