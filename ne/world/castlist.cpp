#include "ne/world/castlist.h"

#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/hashname.h"
#include "ne/core/ptrset.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/rosterrole.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/roster.h"
#include "ne/world/spawnset.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <unordered_set>

extern const uint32_t g_cbCCastList = sizeof(CCastList);
extern const uint32_t g_cbSCastListData = sizeof(SCastListData);

CCastList *g_pActiveCastList = nullptr;

namespace {

constexpr float kadUnspawn[] = {7000.0f, 1000.0f, 200.0f, 3000.0f};

template <class T> const T *PAt(const SCastArray<T> &ary, int i)
{
    return ary.p + i;
}

bool FLinkHasMember(uint64_t idName)
{
    return g_pActiveCastList && g_pActiveCastList->FHasMember(idName);
}

CRosterRole *PLinkNewRoleForName(CRoster *proster, const SRosterRoleRecord *prec, int irec)
{
    return g_pActiveCastList ? g_pActiveCastList->PNewRoleForName(proster, prec, irec) : nullptr;
}

CLo *PLinkSpawnMemberForRole(CRosterRole *prole, int pass, int addMode)
{
    return g_pActiveCastList ? g_pActiveCastList->PSpawnMemberForRole(prole, pass, addMode) : nullptr;
}

const void *PLinkFindEntryByHash(uint64_t idName)
{
    return g_pActiveCastList ? g_pActiveCastList->PFindEntryByHash(idName) : nullptr;
}

} // namespace

void *PvCreateCCastList(void *pvArena)
{
    return PvCreateBasic<CCastList>(pvArena);
}

void DestroyCCastList(void *pv)
{
    DeleteVirtualObject(pv);
}

void *PvCreateSCastListData(void *)
{
    return PvCreateData<SCastListData>(kcidCastListData);
}

void DestroySCastListData(void *pv)
{
    DestroyData<SCastListData>(pv);
}

bool FIsExpansionWorld()
{
    return g_worldmgr.m_hashWorldName == HashName("oskel");
}

CCastList::~CCastList()
{
    FreeRecords();
    for (SSlot &slot : m_aslot)
        SetTrackedRef(reinterpret_cast<CBasic **>(&slot.plo), nullptr);
    if (g_pActiveCastList == this)
        g_pActiveCastList = nullptr;
}

void CCastList::FreeRecords()
{
    for (SMemberRecord *prec : m_aprec) {
        SetTrackedRef(reinterpret_cast<CBasic **>(&prec->ploTemplate), nullptr);
        SetTrackedRef(reinterpret_cast<CBasic **>(&prec->ploTemplateAlt), nullptr);
        delete prec;
    }
    m_aprec.clear();
    m_mpidirec.clear();
}

void CCastList::RefreshWorldState()
{
    CLo::RefreshWorldState();
    g_pActiveCastList = this;
    g_rostercastlinks = SRosterCastLinks{FLinkHasMember, PLinkNewRoleForName, PLinkSpawnMemberForRole,
                                         PLinkFindEntryByHash, ReleaseObjectOrDeferUnspawn};
    FreeRecords();
    for (SSlot &slot : m_aslot)
        SetTrackedRef(reinterpret_cast<CBasic **>(&slot.plo), nullptr);
    m_aslot.clear();
    m_mpidgroup.clear();
    const SCastListData *pdata = PData();
    if (!pdata)
        return;
    std::unordered_map<uint64_t, int> mpkeyislot;
    std::vector<uint64_t> akey;
    for (int i = 0; i < pdata->arymember.c; ++i) {
        const SCastMemberEntry *pentry = PAt(pdata->arymember, i);
        CLo *ploTemplate = PGroupLinkedObject(this, pentry->iLink);
        if (!ploTemplate)
            continue;
        CLo *ploAlt = pentry->iLinkAlt >= 0 ? PGroupLinkedObject(this, pentry->iLinkAlt) : nullptr;
        int islot = -1;
        if (pentry->keySharedSlot != ~0ull) {
            auto [it, fNew] = mpkeyislot.try_emplace(pentry->keySharedSlot, int(akey.size()));
            if (fNew)
                akey.push_back(pentry->keySharedSlot);
            islot = it->second;
        }
        SMemberRecord *prec = new SMemberRecord{pentry, nullptr, nullptr, islot};
        SetTrackedRef(reinterpret_cast<CBasic **>(&prec->ploTemplate), ploTemplate);
        SetTrackedRef(reinterpret_cast<CBasic **>(&prec->ploTemplateAlt), ploAlt);
        m_aprec.push_back(prec);
        m_mpidirec[pentry->idName] = int(m_aprec.size()) - 1; // a repeated name takes the newer record
    }
    for (uint64_t key : akey)
        m_aslot.push_back(SSlot{key, nullptr});
    for (int i = 0; i < pdata->arygroup.c; ++i) {
        const SCastNameGroup *pgroup = PAt(pdata->arygroup, i);
        m_mpidgroup.try_emplace(pgroup->idGroup, &pgroup->arymember);
    }
    m_grfVariant = 0;
    if (g_gamestate.FIsNewGamePlusMode())
        m_grfVariant |= kgrfCastNewGamePlus;
    else if (FIsExpansionWorld())
        m_grfVariant |= kgrfCastExpansion;
}

void CCastList::Despawn()
{
    FreeRecords();
    if (g_pActiveCastList == this) {
        g_pActiveCastList = nullptr;
        g_rostercastlinks = SRosterCastLinks{};
    }
    CLo::Despawn();
}

bool CCastList::FIsFixedName(uint64_t idName)
{
    switch (idName) {
    case khashCastHero:
    case khashCastHeroAlias:
    case khashCastHorseFirst:
    case khashCastHorseFirstArrows:
    case khashCastHorseDefault:
    case khashCastHorseArrows:
    case khashCastHorseClaimed:
        return true;
    default:
        return false;
    }
}

bool CCastList::FHasMember(uint64_t idName) const
{
    return FIsFixedName(idName) || PFindRecord(idName) != nullptr;
}

bool CCastList::FIsMemberLoaded(uint64_t idName) const
{
    if (FIsFixedName(idName))
        return true;
    const SMemberRecord *prec = PFindRecord(idName);
    // A template that exists has its definition loaded with it.
    return prec && prec->ploTemplate;
}

const CCastList::SMemberRecord *CCastList::PFindRecord(uint64_t idName) const
{
    if (idName == ~0ull || FIsFixedName(idName))
        return nullptr;
    if (const SCastListData *pdata = PData()) {
        for (int i = 0; i < pdata->aryremap.c; ++i) {
            const SCastRemap *premap = PAt(pdata->aryremap, i);
            if (premap->idFrom == idName && (premap->grfRequired & m_grfVariant) == premap->grfRequired) {
                idName = premap->idTo;
                break;
            }
        }
    }
    const auto it = m_mpidirec.find(idName);
    return it == m_mpidirec.end() ? nullptr : m_aprec[size_t(it->second)];
}

const SCastMemberEntry *CCastList::PFindEntryByHash(uint64_t idName) const
{
    const SMemberRecord *prec = PFindRecord(idName);
    return prec ? prec->pentry : nullptr;
}

CLo *CCastList::PMemberTemplate(uint64_t idName, int which) const
{
    const SMemberRecord *prec = PFindRecord(idName);
    return prec ? (which == 0 ? prec->ploTemplate : prec->ploTemplateAlt) : nullptr;
}

const SCastArray<uint64_t> *CCastList::PNameGroup(uint64_t idGroup) const
{
    const auto it = m_mpidgroup.find(idGroup);
    return it == m_mpidgroup.end() ? nullptr : it->second;
}

uint64_t CCastList::GetMemberTextId(uint64_t idName) const
{
    if (const SMemberRecord *prec = PFindRecord(idName))
        return prec->pentry->idText;
    if (const SCastListData *pdata = PData()) {
        for (int i = 0; i < pdata->arytext.c; ++i) {
            if (PAt(pdata->arytext, i)->idName == idName)
                return PAt(pdata->arytext, i)->idText;
        }
    }
    return ~0ull;
}

CLo *CCastList::PFixedMember(uint64_t idName) const
{
    if (idName == khashCastHero || idName == khashCastHeroAlias)
        return g_pHero;
    // The hero's horses are found among the live horses by their roster slot ids once horses
    // are in the world.
    return nullptr;
}

CLo *CCastList::PFindMember(uint64_t idName) const
{
    if (FIsFixedName(idName))
        return PFixedMember(idName);
    const SMemberRecord *prec = PFindRecord(idName);
    if (!prec || prec->islot < 0)
        return nullptr;
    return m_aslot[size_t(prec->islot)].plo;
}

CRosterRole *CCastList::PNewRoleForName(CRoster *proster, const SRosterRoleRecord *prec, int irec) const
{
    const uint64_t idName = prec->m_idRoleName;
    const bool fHorseName = idName == khashCastHorseFirst || idName == khashCastHorseFirstArrows ||
                            idName == khashCastHorseArrows || idName == khashCastHorseDefault ||
                            idName == khashCastHorseClaimed;
    if (!fHorseName && !PFindRecord(idName))
        return nullptr;
    CBasic *pbasicRole = nullptr;
    TakeObjectRef(&pbasicRole, new CRosterRole(proster, prec, irec));
    return static_cast<CRosterRole *>(pbasicRole);
}

CLo *CCastList::PSpawnMemberForRole(CRosterRole *prole, int, int)
{
    if (!prole)
        return nullptr;
    CLo *plo = nullptr;
    if (FIsFixedName(prole->m_idRoleName)) {
        plo = PFixedMember(prole->m_idRoleName);
    } else {
        const SMemberRecord *prec = PFindRecord(prole->m_idRoleName);
        if (!prec)
            return nullptr;
        if (prec->islot >= 0)
            plo = m_aslot[size_t(prec->islot)].plo;
        if (!plo)
            plo = prole->PMember();
        // Instancing a template into a character comes with the world spawner; until then a
        // role is filled only by a character that already exists.
        if (plo && prec->islot >= 0)
            SetTrackedRef(reinterpret_cast<CBasic **>(&m_aslot[size_t(prec->islot)].plo), plo);
    }
    if (plo && FClassIdIsA(plo->ClassId(), kcidStep))
        static_cast<CStep *>(plo)->RosterEntrySet(prole);
    return plo;
}

CLo *CCastList::PEnsureHorseForStep(CLo *ploStep, int)
{
    if (!ploStep || !FClassIdIsA(ploStep->ClassId(), kcidStep))
        return nullptr;
    CStep *pstep = static_cast<CStep *>(ploStep);
    CRosterRole *prole = pstep->PRosterEntry();
    if (CRoster *proster = prole ? PRosterOf(prole->PRoster()) : nullptr) {
        if (CRosterRole *proleHorse = proster->PFreeLinkedRole(prole, 1))
            return proleHorse->PMember();
    }
    return nullptr;
}

void ReleaseObjectOrDeferUnspawn(CLo *plo, bool fDeferred, int iDistance)
{
    if (!plo || plo->FDestroying() || (plo->m_bFlags & kfLoMarked))
        return;
    const bool fWarpMoving = g_worldmgr.FIsWarpUnloading() || g_worldmgr.FIsWarpLoading();
    if (fDeferred && (!fWarpMoving || (g_worldmgr.GetWarpFlags() & kgrfWarpTeleport))) {
        // The group unspawns once it is that far from the view.
        CLimitUnspawnManager::AddGroupToDeferUnspawn(plo, kadUnspawn[iDistance >= 0 && iDistance < 4 ? iDistance : 0], 0.0f);
        return;
    }
    CLo::Destroy(plo);
}
