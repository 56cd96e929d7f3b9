#include "ne/coop/replicationkind.h"

#include "ne/core/frameclock.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/object/lo.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldtimer.h"

namespace {

constexpr int32_t kcidAnchorAlways = 381;
constexpr int32_t kclkGame = 0;
constexpr int32_t kticksReplicationKindDestroy = 1440; // one game second

// Destroys the object when it fires, unless it is already gone.
struct SDestroyObjectTimer final : SWorldTimer
{
    void Fire() override
    {
        if (m_plo)
            CLo::Destroy(static_cast<CLo *>(m_plo));
    }
    ~SDestroyObjectTimer() override { DropObjectRef(&m_plo); }
    CBasic *m_plo = nullptr; // weak
};

// A group whose objects every machine loads from its pack has a base index in the pack's
// index range; a group spawned at run time has none.
bool FStaticGroup(const CSpawnSet *pset)
{
    return pset->m_iIndexBase >= 0;
}

int PackIndex(const CSpawnSet *pset)
{
    return pset->m_ppack ? pset->m_ppack->m_iManifest : -1;
}

// Pack indices are the manifest's ordinals, which count from 1.
bool FPackIndexInSet(int iPack)
{
    const CPackManifest *pmanifest = g_packset.m_pmanifest;
    return iPack > 0 && pmanifest && iPack <= pmanifest->m_aryhashByOrdinal.C();
}

CLo *PAnchor(const CSpawnSet *pset)
{
    return pset->m_aplo.FEmpty() ? nullptr : pset->m_aplo[0];
}

// The definition of a spawner (classes 221..225); null for any other object.
const SProxySiteData *PSpawnerData(const CLo *plo)
{
    if (!plo || plo->ClassId() < kcidProxySite || plo->ClassId() > kcidSystemicProxySite)
        return nullptr;
    return static_cast<const CProxySite *>(plo)->PData();
}

// A spawner whose flag byte (the byte after its site flags) is set keeps its group local.
bool FSpawnerKeepsGroupLocal(const CLo *ploAnchor)
{
    const SProxySiteData *pdata = PSpawnerData(ploAnchor);
    return pdata && pdata->m_bReserved != 0;
}

// A spawner that spawns with its own spawn replicates what it spawns through itself.
bool FSpawnerSpawnsWithItself(const CLo *ploAnchor)
{
    const SProxySiteData *pdata = PSpawnerData(ploAnchor);
    return pdata && pdata->m_spawnmode == kspawnmodeOnSpawn;
}

// Whether the object's own group can carry it: a static group of a pack the pack set knows, or
// a spawned group whose anchor is replicated.
bool FGroupCarries(const CLo *plo)
{
    const CSpawnSet *pset = PSpawnSetOfOwner(plo->m_pspawnOwner);
    if (!pset)
        return false;
    if (FStaticGroup(pset))
        return FPackIndexInSet(PackIndex(pset));
    const CLo *ploAnchor = PAnchor(pset);
    return ploAnchor && ploAnchor->m_replicationMode != -1;
}

} // namespace

void DecideReplicationKind(CLo *plo)
{
    if (plo->ClassId() == kcidAnchorAlways) {
        plo->m_replicationMode = 1;
        return;
    }
    const CSpawnSet *pset = PSpawnSetOfOwner(plo->m_pspawnOwner);
    if (!pset)
        return; // outside every group the kind stands as the data gives it
    if (FStaticGroup(pset)) {
        if (plo->m_replicationMode == 0 || plo->m_replicationMode == 3) {
            plo->m_replicationMode = PackIndex(pset) != -1 ? 0 : -1;
            return;
        }
        // A spawned kind in a pack's static group: the data is wrong, and the object goes.
        SDestroyObjectTimer *ptimer = new SDestroyObjectTimer;
        TakeObjectRef(&ptimer->m_plo, plo);
        InitWorldTimer(ptimer, g_frameclock.m_aclk[kclkGame].m_tick + kticksReplicationKindDestroy, kclkGame);
        return;
    }

    CLo *ploAnchor = PAnchor(pset);
    if (FSpawnerKeepsGroupLocal(ploAnchor)) {
        plo->m_replicationMode = -1;
        return;
    }
    if (plo->m_iGroupMember != 0) {
        plo->m_replicationMode = 2;
        if (!FGroupCarries(plo))
            plo->m_replicationMode = -1;
        return;
    }
    const CSpawnable *pspawnEntry = pset->m_approxy.FEmpty() ? nullptr : pset->m_approxy[0];
    const bool fOwnerStandsFor = FIsProxyFile(plo->m_pspawnOwner) &&
                                 static_cast<const CProxyFile *>(plo->m_pspawnOwner)->FTransparent();
    if (pspawnEntry != plo->m_pspawnOwner || !fOwnerStandsFor || !ploAnchor ||
        FSpawnerSpawnsWithItself(ploAnchor)) {
        plo->m_replicationMode = -1;
        return;
    }
    plo->m_replicationMode = 1;
    if (!FGroupCarries(ploAnchor))
        plo->m_replicationMode = -1;
}
