#include "ne/character/hero.h"
#include "ne/core/hashname.h"
#include "ne/file/packset.h"
#include "ne/math/xform.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/lolist.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicecallback.h"
#include "ne/world/gamemode.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr int32_t kcidHero = 15;
constexpr int32_t kcidLoFirst = 2;
constexpr int32_t kcidLoLast = 450;
constexpr int32_t EVID_OnLocalHeroSpawned = 49;

int64_t HashHero()
{
    return HashName("hero");
}

// The name when a live site has it, else -1.
int64_t SiteIfLive(int64_t hashSite)
{
    return hashSite != -1 && PFindHeroSite(hashSite) ? hashSite : -1;
}

} // namespace

CHeroSite *PFindHeroSite(int64_t hashSite)
{
    if (hashSite == -1)
        hashSite = HashHero();
    SLoList *plist = g_worldmgr.PObjectListOfType(kcidHeroSite);
    for (CLo *plo = plist ? plist->m_ploFirst : nullptr; plo; plo = LoTypeList::PNext(plo)) {
        auto *psite = static_cast<CHeroSite *>(plo);
        if (psite->SiteName() == hashSite)
            return psite;
    }
    return nullptr;
}

int64_t PickHeroSiteId()
{
    if (g_gamemodeCurrent == kGamemodeSagewind) {
        // The profile keeps no co-op class choice yet, so every player comes as the first class.
        const int64_t hashSite = SiteIfLive(HashHero());
        if (hashSite != -1)
            return hashSite;
    }
    return SiteIfLive(g_taskgraphmgr.m_hashHeroSite);
}

CSpawnSet *SpawnFromSiteDefinition(CHeroSite *psite, const SHeroSiteData *pdata, bool fMakeLocal)
{
    if (!psite || !pdata || pdata->m_hashSite == -1)
        return nullptr;
    CSpawnSet *pset = nullptr;
    psite->m_fMakeLocal = fMakeLocal ? 1 : 0;
    if (SPackNamedEntry *pentry = PPackEntryFind(&g_packset, nullptr, uint64_t(pdata->m_hashSite))) {
        SXform xf;
        psite->GetMatLocal(xf);
        pset = PSpawnFromSpawnSet(PSpawnSetDefOfEntry(pentry), uint64_t(pdata->m_hashSite), 0, 0, psite, nullptr,
                                  psite, nullptr, psite->m_pParent, psite->m_iParentBone, &xf, nullptr);
    }
    CLo *ploReplaced = g_pHero;
    CLo *ploFirst = pset ? pset->PRootObject() : nullptr;
    if (psite->m_fMakeLocal && ploFirst && FClassIdIsA(ploFirst->ClassId(), kcidHero))
        g_pHero = ploFirst;
    psite->m_fMakeLocal = 0;
    if (!pset)
        return nullptr;
    // Every live object hears of the new local hero, in class order.
    const void *apvArg[] = {&ploReplaced};
    for (int32_t cid = kcidLoFirst; cid <= kcidLoLast; ++cid) {
        SLoList *plist = g_worldmgr.PObjectListOfType(cid);
        for (CLo *plo = plist ? plist->m_ploFirst : nullptr; plo;) {
            CLo *ploNext = LoTypeList::PNext(plo);
            RunSpliceCallback(plo, EVID_OnLocalHeroSpawned, 2, apvArg);
            plo = ploNext;
        }
    }
    return pset;
}
