#include "ne/file/packset.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/hashname.h"
#include "ne/coop/netsessionpacks.h"
#include "ne/core/stream.h"
#include "ne/file/archivemgr.h"
#include "ne/file/pack.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "ne/online/hashnames.h"

CPackSet g_packset;
int32_t g_scopeBlockingLoad = kscopeNoBlockingLoad;

namespace {

constexpr int8_t kkindPackWorld = 2;
constexpr int8_t kkindPackWorldRoot = 18;

// Frames counted by the pack tick; section retries are measured against it.
uint32_t s_framePack = 0;

} // namespace

uint32_t PackFrameNow()
{
    return s_framePack;
}

void AdvancePackFrame()
{
    ++s_framePack;
}

bool FImmediateRelease(const CPackSet *pset)
{
    return g_scopeBlockingLoad != kscopeNoBlockingLoad || pset->m_fImmediateRelease;
}

void CPackSet::Init()
{
    g_packpagepools.Init();
    m_cAbandon = 0;
}

CPackTicket *PPackLoadByName(CPackSet *pset, const char *pszName, int32_t kind, int32_t stateRequested,
                             int64_t usDeadline, int32_t priority)
{
    CPack *ppack = PPackFindOrCreate(pset, pszName, kind);
    if (!ppack)
        return nullptr;
    CPackTicket *pticket = PPackTicketNew(pset, ppack, stateRequested, usDeadline, priority);
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
    return pticket;
}

void CPackSet::AddPack(CPack *ppack)
{
    ppack->m_iManifest = int16_t(FindHashInSortedTable(this, ppack->m_hashName));
    m_apack.Append(ppack);
    if (ppack->m_kind == kkindPackWorldRoot)
        m_ppackKind18 = ppack;
    else if (ppack->m_kind == kkindPackWorld)
        m_ppackKind2 = ppack;
}

void CPackSet::RemovePack(CPack *ppack)
{
    for (int i = 0; i < m_apack.C(); ++i) {
        if (m_apack[i] == ppack) {
            m_apack.RemoveAt(i);
            break;
        }
    }
    if (m_ppackKind18 == ppack)
        m_ppackKind18 = nullptr;
    if (m_ppackKind2 == ppack)
        m_ppackKind2 = nullptr;
}

CPack *CPackSet::PPackFind(uint64_t hashName) const
{
    for (CPack *ppack : m_apack) {
        if (ppack->m_hashName == hashName)
            return ppack;
    }
    return nullptr;
}

void CPackSet::SetManifest(CPackManifest *pmanifest)
{
    delete m_pmanifest;
    m_pmanifest = pmanifest;
    for (CPack *ppack : m_apack) {
        ppack->m_iManifest = int16_t(FindHashInSortedTable(this, ppack->m_hashName));
        if (m_pmanifest)
            ReportManifestInstalled(ppack);
    }
}

uint16_t FindHashInSortedTable(const CPackSet *pset, uint64_t hash)
{
    constexpr uint16_t kwAbsent = 0xffff;
    const CPackManifest *pmanifest = pset->m_pmanifest;
    if (!pmanifest)
        return kwAbsent;
    int lo = 0;
    int hi = pmanifest->m_aryhashSorted.C();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const uint64_t hashMid = pmanifest->m_aryhashSorted[mid];
        if (hashMid == hash)
            return mid < pmanifest->m_arywOrdinal.C() ? pmanifest->m_arywOrdinal[mid] : kwAbsent;
        if (hash < hashMid)
            hi = mid;
        else
            lo = mid + 1;
    }
    return kwAbsent;
}

uint64_t HashOfPackOrdinal(const CPackSet *pset, uint16_t ordinal)
{
    const CPackManifest *pmanifest = pset->m_pmanifest;
    if (!pmanifest || ordinal == 0 || ordinal > pmanifest->m_aryhashByOrdinal.C())
        return ~0ull;
    return pmanifest->m_aryhashByOrdinal[ordinal - 1];
}

CPackManifest *PPackManifestParse(const void *pv, uint64_t cb)
{
    // Ordinals are 16-bit and 0xffff means absent, so no manifest names more packs.
    constexpr int32_t kcPackMax = 65535;
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(cb, pv, false, 0);
    CPackManifest *pmanifest = new CPackManifest;
    if (!pmanifest)
        return nullptr;
    stream.Read(sizeof(pmanifest->m_abContentId), pmanifest->m_abContentId);
    int32_t c = stream.ReadI32();
    pmanifest->m_cSecond = stream.ReadI32();
    if (c < 0 || c > kcPackMax) {
        qv::LogChannel("QvStorage", "Pack manifest: count %d taken as %d\n", c, c < 0 ? 0 : kcPackMax);
        c = c < 0 ? 0 : kcPackMax;
    }
    pmanifest->m_aryhashSorted.SetCapacity(c);
    pmanifest->m_arywOrdinal.SetCapacity(c);
    pmanifest->m_aryhashByOrdinal.SetCapacity(c);
    pmanifest->m_aryOrdinalByte.SetCapacity(c);
    for (int32_t i = 0; i < c; ++i)
        pmanifest->m_aryhashSorted.Append(stream.ReadU64());
    for (int32_t i = 0; i < c; ++i)
        pmanifest->m_arywOrdinal.Append(stream.ReadU16());
    for (int32_t i = 0; i < c; ++i)
        pmanifest->m_aryhashByOrdinal.Append(stream.ReadU64());
    for (int32_t i = 0; i < c; ++i)
        pmanifest->m_aryOrdinalByte.Append(int32_t(stream.ReadI8()));
    return pmanifest;
}

void CPackSet::AddTicket(CPackTicket *pticket)
{
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, pticket);
    pticket->m_index = m_arypticket.C();
    m_arypticket.Append(pticket);
    ++m_cTicketLive;
}

void CPackSet::RemoveTicket(CPackTicket *pticket)
{
    const int32_t i = pticket->m_index;
    if (i < 0 || i >= m_arypticket.C() || m_arypticket[i] != pticket)
        return;
    m_arypticket[i] = nullptr;
    pticket->m_index = -1;
    --m_cTicketLive;
    CBasic *pbasic = pticket;
    DropObjectRef(&pbasic);
}

void CPackSet::AddListener(SPackListener *plistener)
{
    plistener->pNext = nullptr;
    plistener->pPrev = m_plistenerTail;
    (m_plistenerTail ? m_plistenerTail->pNext : m_plistenerHead) = plistener;
    m_plistenerTail = plistener;
}

void CPackSet::RemoveListener(SPackListener *plistener)
{
    if (!plistener->pPrev && m_plistenerHead != plistener)
        return;
    for (SListenerWalk *pwalk = m_pwalkListener; pwalk; pwalk = pwalk->pwalkOuter) {
        if (pwalk->plistenerNext == plistener)
            pwalk->plistenerNext = plistener->pNext;
    }
    (plistener->pPrev ? plistener->pPrev->pNext : m_plistenerHead) = plistener->pNext;
    (plistener->pNext ? plistener->pNext->pPrev : m_plistenerTail) = plistener->pPrev;
    plistener->pNext = plistener->pPrev = nullptr;
}

void CPackSet::NotifyStateChange(CPack *ppack, int32_t stateOld, int32_t stateNew)
{
    constexpr int32_t kstateDespawning = 4;
    const int kind = ppack->m_kind;
    if (kind >= 0 && kind < 36) {
        if (stateNew >= kstateDespawning && stateOld < kstateDespawning)
            ++m_acSpawned[kind];
        else if (stateNew < kstateDespawning && stateOld >= kstateDespawning && m_acSpawned[kind] > 0)
            --m_acSpawned[kind];
    }
    PackBindingStateChanged(ppack, stateOld, stateNew);
    if (kind < 0 || kind >= 64)
        return;
    SListenerWalk walk{m_plistenerHead, m_pwalkListener};
    m_pwalkListener = &walk;
    while (SPackListener *plistener = walk.plistenerNext) {
        walk.plistenerNext = plistener->pNext;
        if ((plistener->grfKind >> kind) & 1 && plistener->pfn)
            plistener->pfn(ppack, stateOld, stateNew, plistener->pvUser);
    }
    m_pwalkListener = walk.pwalkOuter;
}

namespace {

constexpr int64_t kdusDeadlineSoon = 5000000; // now + 5 s

#define PROPS_DEFAULT                                                                                        \
    {                                                                                                        \
        -1, 0, kdusDeadlineSoon, 5                                                                           \
    }
constexpr SPackKindProps kakindprops[36] = {
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    {5, 0, kdusDeadlineSoon, 5},
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    {2, 4, 0, 9},
    {7, 0, 0, 8},
    {-1, 0, 0, 5},
    PROPS_DEFAULT,
    {3, 1, 0, 15},
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    {-1, 0, 0, 5},
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    PROPS_DEFAULT,
    {4, 0, kdusDeadlineSoon, 5},
    {1, 0, kdusDeadlineSoon, 5},
    {-1, 2, kdusDeadlineSoon, 5},
    {-1, 2, kdusDeadlineSoon, 5},
    {-1, 3, kdusDeadlineSoon, 12},
    {-1, 3, kdusDeadlineSoon, 12},
    {-1, 3, kdusDeadlineSoon, 12},
    {6, 0, 0, 8},
    PROPS_DEFAULT,
    {-1, 0, 0, 5},
    {7, 0, 0, 8},
    {7, 0, 0, 8},
    {7, 0, 0, 8},
    {-1, 0, 0, 5},
};
#undef PROPS_DEFAULT

} // namespace

const SPackKindProps *PPackKindProps(int kind)
{
    return kind >= 0 && kind < 36 ? &kakindprops[kind] : nullptr;
}

void CPackSet::RegisterEntry(SPackNamedEntry *pentry)
{
    auto range = m_mmentry.equal_range(pentry->hashName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == pentry)
            return; // named twice by one pack's records: listed once
    }
    m_mmentry.emplace(pentry->hashName, pentry);
}

void CPackSet::UnregisterEntry(SPackNamedEntry *pentry)
{
    auto range = m_mmentry.equal_range(pentry->hashName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == pentry) {
            m_mmentry.erase(it);
            return;
        }
    }
    // Pack data may have changed the record's name since: find it by address.
    for (auto it = m_mmentry.begin(); it != m_mmentry.end(); ++it) {
        if (it->second == pentry) {
            m_mmentry.erase(it);
            return;
        }
    }
}

SPackNamedEntry *PPackEntryFind(CPackSet *pset, CPack *ppack, uint64_t hashName)
{
    auto range = pset->m_mmentry.equal_range(hashName);
    if (ppack) {
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second->ppack != ppack)
                continue;
            const bool fReady = ppack->m_statePublic == kstatePackSpawned ||
                                (ppack->m_statePublic == kstatePackSpawning && pset->m_ppackCurrent == ppack);
            return fReady ? it->second : nullptr;
        }
    }
    SPackNamedEntry *pentryBest = nullptr;
    int rankBest = INT32_MAX;
    for (auto it = range.first; it != range.second; ++it) {
        const CPack *ppackEntry = it->second->ppack;
        const SPackKindProps *pprops = ppackEntry ? PPackKindProps(ppackEntry->m_kind) : nullptr;
        if (!pprops || pprops->rankEntry < 0 || ppackEntry->m_statePublic != kstatePackSpawned)
            continue;
        if (pprops->rankEntry < rankBest) {
            rankBest = pprops->rankEntry;
            pentryBest = it->second;
        }
    }
    return pentryBest;
}

CPack *PPackFindOrCreateHash(CPackSet *pset, uint64_t hashName, int32_t kind)
{
    CPack *ppack = pset->PPackFind(hashName);
    if (!ppack) {
        // The name is the one registered for the hash; a pack without one cannot be opened.
        const char *pszName = PszHashName(hashName);
        ppack = new CPack(pszName ? pszName : "", hashName, int8_t(kind));
    }
    if (ppack)
        ++ppack->refcount;
    return ppack;
}

CPack *PPackFindOrCreate(CPackSet *pset, const char *pszName, int32_t kind)
{
    const uint64_t hashName = uint64_t(HashName(pszName));
    CPack *ppack = pset->PPackFind(hashName);
    if (!ppack)
        ppack = new CPack(pszName, hashName, int8_t(kind));
    if (ppack)
        ++ppack->refcount;
    return ppack;
}

CStr PackFilePath(const char *pszName, int32_t kind)
{
    (void)kind;
    return CArchiveMgr::BuildPath(kiRootPacks, pszName, ".xpps", 0);
}
