#include "ne/file/packset.h"

#include "ne/file/pack.h"
#include "ne/file/pagepools.h"

CPackSet g_packset;
int32_t g_scopeBlockingLoad = kscopeNoBlockingLoad;

namespace {

// Frames counted by the pack tick; section retries are measured against it.
uint32_t s_framePack = 0;

} // namespace

uint32_t PackFrameNow()
{
    return s_framePack;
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

void CPackSet::Tick()
{
    ++s_framePack;
    g_packpagepools.RunDeferredReleases();
    // No ticket or pack request can exist yet, so the pager and the tickets have nothing to do.
}

void CPackSet::PageInLoop(const int32_t *akind, int ckind)
{
    (void)akind;
    (void)ckind;
    // No ticket can be pending until packs can be loaded, so there is nothing to wait for.
}

CPackTicket *PPackLoadByName(CPackSet *pset, const char *pszName, int32_t kind, int32_t stateRequested,
                             int64_t usDeadline, int32_t priority)
{
    (void)pset;
    (void)pszName;
    (void)kind;
    (void)stateRequested;
    (void)usDeadline;
    (void)priority;
    return nullptr;
}

void CPackSet::AddPack(CPack *ppack)
{
    ppack->m_iManifest = int16_t(FindHashInSortedTable(this, ppack->m_hashName));
    m_apack.Append(ppack);
}

void CPackSet::RemovePack(CPack *ppack)
{
    for (int i = 0; i < m_apack.C(); ++i) {
        if (m_apack[i] == ppack) {
            m_apack.RemoveAt(i);
            return;
        }
    }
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
    for (CPack *ppack : m_apack)
        ppack->m_iManifest = int16_t(FindHashInSortedTable(this, ppack->m_hashName));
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
