#include "ne/boot/worldcatalog.h"
#include "ne/character/hero.h"
#include "ne/core/hashname.h"
#include "ne/core/namedigest.h"
#include "ne/environ/timeofday.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

// The records of the current package and world, copied from their catalog entries by the warp,
// and the reload of the current world in place.

namespace {

constexpr uint32_t kgrfReloadInPlace = 0x20900100;

void CopyEntry(SWorldRecord *prec, const SCatalogWorld &entry)
{
    prec->strName = CStr(entry.strName.c_str());
    prec->arylevel.clear();
    for (const SCatalogItem &item : entry.aitem)
        prec->arylevel.push_back(SWorldLevel{CStr(item.strPack.c_str()), item.hash, item.kind});
    prec->aryhashPackRequested.m_c = 0;
    for (uint64_t hash : entry.akeyConfig)
        prec->aryhashPackRequested.Append(hash);
    DropObjectRef(&prec->pobjPending);
}

// The package the game runs in names the profile's save slot (the empty name gives id 0); the
// profile announces a change itself.
void TellProfileWorld(const char *pszPackage)
{
    g_gamestate.SetSlotKey({g_gamestate.m_keySlot.bKind, HashNameNoCase(pszPackage)});
}

// Keeps the hero's position, the time of day and the weather for the world that is loaded next.
void SaveHeroPosition(CWorldManager *pworld)
{
    if (!g_pHero || !FIsSo(g_pHero))
        return;
    pworld->m_posReload = static_cast<CSo *>(g_pHero)->GetPosWorld();
    pworld->m_fReloadPos = 1;
}

void SaveWorldState(CWorldManager *pworld)
{
    SaveHeroPosition(pworld);
    g_timeofday.StoreInProfile();
}

} // namespace

void CWorldManager::SetPackage(const SCatalogWorld &entry)
{
    CopyEntry(&m_recPackage, entry);
    TellProfileWorld(entry.strName.c_str());
}

void CWorldManager::ClearPackage()
{
    m_recPackage.strName = CStr();
    m_recPackage.arylevel.clear();
    TellProfileWorld("");
}

void CWorldManager::SetWorld(const SCatalogWorld &entry)
{
    CopyEntry(&m_recWorld, entry);
    m_hashWorldName = entry.strName.empty() ? -1 : int64_t(HashName(entry.strName.c_str()));
}

bool CWorldManager::FIsOrdinaryWorld() const
{
    for (const SWorldLevel &level : m_recWorld.arylevel) {
        if (level.kind == 1 || level.kind == 3 || level.kind == 14 || level.kind == 22)
            return level.kind != 3 && level.kind != 22;
    }
    return true;
}

const CAry<uint64_t> *CWorldManager::PRequestedPackList() const
{
    return m_recPackage.aryhashPackRequested.C() ? &m_recPackage.aryhashPackRequested
                                                 : &m_recWorld.aryhashPackRequested;
}

const CAry<uint64_t> *CWorldManager::PProximityPackList() const
{
    return m_aryhashProximityPackOverride.C() ? &m_aryhashProximityPackOverride : &m_recWorld.aryhashProximityPack;
}

void CWorldManager::RequestReloadInPlace(uint32_t grf, int32_t)
{
    SaveWorldState(this);
    if (m_apwproc.C())
        return;
    SWarpParams params;
    params.strSprigName = m_recPackage.strName;
    params.strWorldName = m_recWorld.strName;
    SWarpOptions options;
    options.grf = grf | kgrfReloadInPlace;
    RequestWarp(params, options);
}

void CWorldManager::StoreWorldToProfile()
{
    SaveWorldState(this);
    // The stored state goes out with the profile's save request (one, shared with every other
    // save wish).
    if (m_apwproc.C() == 0 && !g_gamestate.FIsSaveBlocked()) {
        bool fFound = false;
        g_gamestate.PRequest(SAVEREQK_Save, &fFound);
    }
}
