#include "ne/boot/worldcatalog.h"
#include "ne/character/hero.h"
#include "ne/core/hashname.h"
#include "ne/object/so.h"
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

// Keeps the hero's position for the world that is loaded next.
void SaveHeroPosition(CWorldManager *pworld)
{
    if (!g_pHero || !FIsSo(g_pHero))
        return;
    pworld->m_posReload = static_cast<CSo *>(g_pHero)->GetPosWorld();
    pworld->m_fReloadPos = 1;
}

} // namespace

void CWorldManager::SetPackage(const SCatalogWorld &entry)
{
    CopyEntry(&m_recPackage, entry);
}

void CWorldManager::ClearPackage()
{
    m_recPackage.strName = CStr();
    m_recPackage.arylevel.clear();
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

void CWorldManager::RequestReloadInPlace(uint32_t grf, int32_t)
{
    SaveHeroPosition(this);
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
    SaveHeroPosition(this);
}
