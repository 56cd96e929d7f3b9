#include "ne/world/castlist.h"

#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/hashname.h"
#include "ne/core/ptrset.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/horse/horse.h"
#include "ne/horse/mountmgr.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/lolist.h"
#include "ne/object/rosterrole.h"
#include "ne/object/transformpass.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/roster.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/spawnset.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <unordered_set>

extern const uint32_t g_cbCCastList = sizeof(CCastList);

CCastList *g_pActiveCastList = nullptr;

namespace {

constexpr float kadUnspawn[] = {7000.0f, 1000.0f, 200.0f, 3000.0f};
// The hero's horse while the loaner flag is set.
constexpr uint64_t khashCastHorseLoaner = 0x46b72a48cbdb953full;
// A member's character is its template's instance spawned as a character.
constexpr uint64_t kkeySpawnMember = 1;
constexpr int32_t kcidHero = 15;
constexpr int32_t kabilityOwnHorse = 28;
constexpr int32_t kstatePackReady = 6;

bool FIsHorseRoleName(uint64_t idName)
{
    return idName == khashCastHorseFirst || idName == khashCastHorseFirstArrows || idName == khashCastHorseArrows ||
           idName == khashCastHorseDefault || idName == khashCastHorseClaimed;
}

CStep *PStepOf(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidStep) ? static_cast<CStep *>(plo) : nullptr;
}

CHorse *PHorseOf(CLo *plo)
{
    return plo && plo->ClassId() == kcidHorse ? static_cast<CHorse *>(plo) : nullptr;
}

CMountManager *PHeroMountManager()
{
    CStep *pstepHero = PStepOf(g_pHero);
    return pstepHero ? pstepHero->PMountManager() : nullptr;
}

// The role name of the horse of the player's coat: the first horse's, or the hero's horse's
// (the loaner while the loaner flag is set).
uint64_t CoatHorseName(bool fFirstHorse, bool fArrows)
{
    if (!fFirstHorse && g_fHeroHorseIsLoaner)
        return khashCastHorseLoaner;
    return HorseNameForCoat(fFirstHorse ? g_gamestate.m_hashCoatFirstHorse : g_gamestate.m_hashCoatHeroHorse, fArrows);
}

// The site whose spawn set the object came from; null when none.
CLo *PGroupOwnerOf(const CLo *plo)
{
    const CSpawnable *pspawnOwner = plo ? plo->m_pspawnOwner : nullptr;
    return FIsProxyFile(pspawnOwner) ? PGroupOwnerObject(static_cast<const CProxyFile *>(pspawnOwner)) : nullptr;
}

template <class F> CHorse *PFindLiveHorse(F fMatches)
{
    LoTypeList::CIter iter(g_worldmgr.PObjectListOfType(kcidHorse));
    while (CLo *plo = iter.PNext()) {
        CHorse *phorse = PHorseOf(plo);
        if (phorse && !phorse->FDestroying() && fMatches(phorse))
            return phorse;
    }
    return nullptr;
}

// The pack entry the template spawns its instance from is there and its pack is spawned.
bool FTemplateEntryReady(CLo *ploTemplate)
{
    const CProxySite *psite = PProxySite(ploTemplate);
    const SProxySiteData *pdata = psite ? psite->PData() : nullptr;
    if (!pdata)
        return false;
    const SPackNamedEntry *pentry = PPackEntryFind(&g_packset, pdata->m_ppackOwner, uint64_t(pdata->m_hashEntry));
    return pentry && pentry->ppack && pentry->ppack->m_statePublic == kstatePackReady;
}

CRosterRole *PNewCountedRole(CRoster *proster, const SRosterRoleRecord *prec, int irec)
{
    CBasic *pbasicRole = nullptr;
    TakeObjectRef(&pbasicRole, new CRosterRole(proster, prec, irec));
    return static_cast<CRosterRole *>(pbasicRole);
}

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

QM_DEFINE_DATA_FACTORY(SCastListData, kcidCastListData)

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
    // The variants follow the story, so they are read only while a story graph is loaded.
    m_grfVariant = 0;
    if (PTaskGraphMgr()->m_nLive == 0)
        return;
    if (FIsStoryMilestoneComplete(&g_gamestate))
        m_grfVariant |= kgrfCastMilestone;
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
    if (!prec || !prec->ploTemplate)
        return false;
    return FTemplateEntryReady(prec->ploTemplate) && (!prec->ploTemplateAlt || FTemplateEntryReady(prec->ploTemplateAlt));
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
    switch (idName) {
    case khashCastHero:
    case khashCastHeroAlias:
        return g_pHero;
    case khashCastHorseFirst:
    case khashCastHorseFirstArrows: {
        const uint64_t idCoat = CoatHorseName(true, idName == khashCastHorseFirstArrows);
        return PFindLiveHorse([idCoat](CHorse *phorse) {
            const uint64_t idSlot = phorse->RosterSlotGet();
            return idSlot == khashCastHorseFirstArrows || idSlot == khashCastHorseFirst || idSlot == idCoat;
        });
    }
    case khashCastHorseArrows:
    case khashCastHorseDefault: {
        const uint64_t idCoat = CoatHorseName(false, idName == khashCastHorseArrows);
        const SMemberRecord *precCoat = PFindRecord(idCoat);
        return PFindLiveHorse([idCoat, precCoat](CHorse *phorse) {
            const uint64_t idSlot = phorse->RosterSlotGet();
            if (idSlot == khashCastHorseArrows || idSlot == khashCastHorseDefault || idSlot == idCoat)
                return true;
            // A claimed horse counts when it came from the coat's own template.
            return idSlot == khashCastHorseClaimed && precCoat && precCoat->ploTemplate &&
                   precCoat->ploTemplate == PGroupOwnerOf(phorse);
        });
    }
    case khashCastHorseClaimed: {
        CMountManager *pmountmgr = PHeroMountManager();
        return pmountmgr ? pmountmgr->PMount() : nullptr;
    }
    default:
        return nullptr;
    }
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
    if (!FIsHorseRoleName(idName) && !PFindRecord(idName))
        return nullptr;
    return PNewCountedRole(proster, prec, irec);
}

CRosterRole *CCastList::PRoleForStep(CLo *ploStep) const
{
    CLo *ploGroupOwner = PGroupOwnerOf(PStepOf(ploStep));
    if (!ploGroupOwner)
        return nullptr;
    for (const SMemberRecord *prec : m_aprec) {
        if (prec->islot >= 0)
            continue;
        const bool fAlt = prec->ploTemplateAlt == ploGroupOwner;
        if (prec->ploTemplate != ploGroupOwner && !fAlt)
            continue;
        CRosterRole *prole = PRoleForRecord(prec);
        prole->SetSlotOnce(fAlt ? 1 : 0);
        return prole;
    }
    return nullptr;
}

CRosterRole *CCastList::PRoleForRecord(const SMemberRecord *prec) const
{
    if (prec->islot >= 0) {
        if (CStep *pstep = PStepOf(m_aslot[size_t(prec->islot)].plo); pstep && pstep->PRosterEntry()) {
            CBasic *pbasicRole = nullptr;
            TakeObjectRef(&pbasicRole, pstep->PRosterEntry());
            return static_cast<CRosterRole *>(pbasicRole);
        }
    }
    SRosterRoleRecord rec;
    rec.m_idRoleName = prec->pentry->idName;
    return PNewCountedRole(nullptr, &rec, -1);
}

CLo *CCastList::PSpawnMemberHidden(uint64_t idName)
{
    const SMemberRecord *prec = PFindRecord(idName);
    if (!prec || !prec->ploTemplate)
        return nullptr;
    CLo *plo = PObjectOfClassOrSub(prec->ploTemplate, kcidStep, kkeySpawnMember);
    if (plo)
        plo->RequestRemove();
    return plo;
}

CLo *CCastList::PSpawnFixedMember(CRosterRole *prole, int pass, int addMode)
{
    const uint64_t idName = prole->m_idRoleName;
    CLo *ploBefore = prole->PMember();
    CLo *plo = PFixedMember(idName);
    if (plo) {
        if (addMode == 1)
            plo->RequestAdd();
    } else if (idName == khashCastHorseFirst || idName == khashCastHorseFirstArrows) {
        prole->m_idRoleName = CoatHorseName(true, idName == khashCastHorseFirstArrows);
        plo = PSpawnMemberForRole(prole, pass, addMode);
        prole->m_idRoleName = idName;
    } else if (idName == khashCastHorseClaimed && ploBefore) {
        // The horse the role already has is offered to the hero, who takes it when allowed.
        if (CMountManager *pmountmgr = PHeroMountManager())
            pmountmgr->FClaimHorse(PHorseOf(ploBefore));
        return ploBefore;
    } else if (FIsHorseRoleName(idName) && idName != khashCastHorseFirst && idName != khashCastHorseFirstArrows) {
        const uint64_t idCoat = CoatHorseName(false, idName == khashCastHorseArrows);
        if (!FIsFixedName(idCoat)) {
            prole->m_idRoleName = idCoat;
            plo = PSpawnMemberForRole(prole, pass, addMode);
            prole->m_idRoleName = idName;
            CHorse *phorse = PHorseOf(plo);
            CMountManager *pmountmgr = PHeroMountManager();
            if (phorse && !phorse->PRider() && pmountmgr && !pmountmgr->PMount())
                pmountmgr->FClaimHorse(phorse);
        }
    }
    if (ploBefore && ploBefore != plo) {
        // The role's earlier character goes its way once it is far enough from the view.
        if (CStep *pstepBefore = PStepOf(ploBefore))
            pstepBefore->RosterEntrySet(nullptr);
        CLimitUnspawnManager::AddGroupToDeferUnspawn(ploBefore, kadUnspawn[0], 0.0f);
    }
    return plo;
}

CLo *CCastList::PSpawnMemberForRole(CRosterRole *prole, int pass, int addMode)
{
    if (!prole)
        return nullptr;
    CLo *plo = nullptr;
    if (FIsFixedName(prole->m_idRoleName)) {
        plo = PSpawnFixedMember(prole, pass, addMode);
    } else {
        const SMemberRecord *prec = PFindRecord(prole->m_idRoleName);
        if (!prec)
            return nullptr;
        if (prec->islot >= 0)
            plo = m_aslot[size_t(prec->islot)].plo;
        if (!plo)
            plo = prole->PMember();
        if (!plo) {
            int8_t bSlot = 0;
            const bool fSlot = prole->FGetSlot(&bSlot);
            CLo *ploTemplate = fSlot && bSlot == 1 ? prec->ploTemplateAlt : prec->ploTemplate;
            if (!ploTemplate)
                return nullptr;
            // A role placed at its slot spawns its character inside that slot's transform pass.
            if (fSlot)
                BeginTransformPass(uint32_t(uint8_t(bSlot)));
            plo = PObjectOfClassOrSub(ploTemplate, kcidStep, kkeySpawnMember);
            if (fSlot)
                ClearTransformPassList();
            if (plo && addMode == 0)
                plo->RequestRemove();
        }
        if (!plo)
            return nullptr;
        if (prec->islot >= 0)
            SetTrackedRef(reinterpret_cast<CBasic **>(&m_aslot[size_t(prec->islot)].plo), plo);
        if (addMode == 1)
            plo->RequestAdd();
    }
    if (!plo)
        return nullptr;
    if (CStep *pstep = PStepOf(plo))
        pstep->RosterEntrySet(prole);
    CLimitUnspawnManager::RemoveGroupFromDefer(plo);
    return plo;
}

CLo *CCastList::PSpawnMember(uint64_t idName, int pass, int addMode)
{
    if (FIsFixedName(idName) && !FIsHorseRoleName(idName))
        return nullptr;
    SRosterRoleRecord rec;
    rec.m_idRoleName = idName;
    CRosterRole *prole = PNewCountedRole(nullptr, &rec, -1);
    CBasic *pbasicRole = prole;
    CLo *plo = PSpawnMemberForRole(prole, pass, addMode);
    // The temporary role leaves the character it filled.
    if (CStep *pstep = PStepOf(plo); pstep && pstep->PRosterEntry() == prole)
        pstep->RosterEntrySet(nullptr);
    DropObjectRef(&pbasicRole);
    return plo;
}

CLo *CCastList::PEnsureHorseForStep(CLo *ploStep, int pass)
{
    CStep *pstep = PStepOf(ploStep);
    if (!pstep)
        return nullptr;
    CLo *ploHorse = nullptr;
    CRosterRole *prole = pstep->PRosterEntry();
    if (CRoster *proster = prole ? PRosterOf(prole->PRoster()) : nullptr) {
        if (CRosterRole *proleHorse = proster->PFreeLinkedRole(prole, 1))
            ploHorse = proleHorse->PMember();
    }
    CMountManager *pmountmgr = pstep->PMountManager();
    if (!ploHorse)
        ploHorse = pmountmgr->PMount();
    if (!ploHorse) {
        uint64_t idHorse = pstep->m_idHorsePreferred;
        const bool fHeroWithoutOwnHorse =
            pstep->ClassId() == kcidHero && !(g_pfnFHeroHasAbility && g_pfnFHeroHasAbility(kabilityOwnHorse));
        if (idHorse == ~0ull || idHorse == uint64_t(HashName("none")) || fHeroWithoutOwnHorse)
            idHorse = uint64_t(HashName("horse"));
        ploHorse = PSpawnMember(idHorse, pass, 1);
        if (!ploHorse)
            return nullptr;
    }
    pmountmgr->FClaimHorse(PHorseOf(ploHorse));
    return ploHorse;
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
