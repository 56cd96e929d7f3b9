#include "ne/world/roster.h"

#include "ne/aijob/jobplanmgr.h"
#include "ne/character/step.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/snapobject.h"
#include "ne/mission/missionfailure.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/rosterrole.h"
#include "ne/online/netconfig.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/enumreflect.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicecallback.h"
#include "ne/script/splicelist.h"
#include "ne/story/rostercomponent.h"
#include "ne/world/gamemode.h"
#include "ne/world/rostermod.h"
#include "ne/world/rostersnapcomp.h"

#include <cfloat>

extern const uint32_t g_cbCRoster = sizeof(CRoster);

SRosterCastLinks g_rostercastlinks = {};

namespace {

// The online switch that lets slots follow their members' life states.
constexpr uint64_t kkeyResyncRosterStates = 0x94f5b45be399e438ull;
// The failure reason of a member whose death fails the mission.
constexpr int32_t kMissionFailReasonMemberDied = 4;
// The co-op mode index that takes part as mode 3.
constexpr int32_t kiCoopModeAlias = 5;
constexpr int32_t kiCoopModeAliasOf = 3;

template <class T> void SetWeak(T **pp, T *p)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(pp), p);
}

void OnRoleMemberAttached(CLo *ploRoster, CRosterRole *prole)
{
    CRoster *proster = PRosterOf(ploRoster);
    if (!proster)
        return;
    const int islot = proster->FindSlotOfRole(prole);
    if (islot >= 0)
        proster->OnMemberAttached(islot);
}

struct SRoleLinksInit
{
    SRoleLinksInit() { g_rosterrolelinks.pfnMemberAttached = &OnRoleMemberAttached; }
} s_rolelinksinit;

CStep *PStepOf(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidStep) ? static_cast<CStep *>(plo) : nullptr;
}

void ReleaseObject(CLo *plo, int value, int iDistance)
{
    if (g_rostercastlinks.pfnReleaseObjectOrDeferUnspawn)
        g_rostercastlinks.pfnReleaseObjectOrDeferUnspawn(plo, value != 0, iDistance);
}

CLo *PSpawnForRole(CRosterRole *prole)
{
    if (!g_rostercastlinks.pfnPSpawnMemberForRole)
        return nullptr;
    CLo *plo = g_rostercastlinks.pfnPSpawnMemberForRole(prole, 0, 1);
    if (CStep *pstep = PStepOf(plo))
        pstep->JobTargetClear();
    return plo;
}

} // namespace

void *PvCreateCRoster(void *pvArena)
{
    return PvCreateBasic<CRoster>(pvArena);
}

void DestroyCRoster(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(SRosterData, kcidRosterData)

CRoster *PRosterOf(CBasic *pobj)
{
    return pobj && FClassIdIsA(pobj->ClassId(), kcidRoster) ? static_cast<CRoster *>(pobj) : nullptr;
}

CRoster::CRoster()
{
    m_arena = 0;
}

CRoster::~CRoster()
{
    m_arypcompRelevant.Clear();
    // The component may be gone already, so its paths cannot be named: drop every one.
    PTaskGraphMgr()->UnsubscribeAll(this);
    SetWeak(&m_ploOwningComp, static_cast<CLo *>(nullptr));
    for (int i = 0; i < m_aryslotmods.C(); ++i)
        ReleaseSlotMods(i);
    m_aryslotmods.Free();
    m_aryprole.Clear();
    SetWeak(&m_ploEncounter, static_cast<CLo *>(nullptr));
    ReleaseRosterMod(&m_pmodOwn);
    ReleaseRosterMod(&m_pmodComponent);
    // Modifiers others still hold forget this roster.
    while (m_arypmod.C() > 0)
        m_arypmod[m_arypmod.C() - 1]->SetOwner(nullptr);
    m_arypmod.Free();
}

const SRosterData *CRoster::PData() const
{
    return static_cast<const SRosterData *>(m_pdata);
}

CRosterSnapshotComp *CRoster::PSnapshotComp() const
{
    return m_psnapobj ? static_cast<CRosterSnapshotComp *>(m_psnapobj->PComp(kcomptypeRoster)) : nullptr;
}

bool CRoster::FIsHost() const
{
    return m_psnapobj && FIsLocallyOwned();
}

CStep *CRoster::PMember(int i) const
{
    return PStepOf(m_aryprole[i]->PMember());
}

int CRoster::AddSlot(CRosterRole *prole)
{
    const int islot = FindSlotOfRole(prole);
    if (islot >= 0)
        return islot;
    m_aryprole.Append(prole);
    return m_aryprole.C() - 1;
}

void CRoster::BuildSlots()
{
    RefreshRemovedByWorldState();
    const SRosterData *pdata = PData();
    if (pdata && g_rostercastlinks.pfnFHasMember && g_rostercastlinks.pfnPNewRoleForName) {
        const bool fCoopFilter = FIsSagewindMode() && g_coopmode.fManager;
        const int32_t iMode = g_coopmode.iMode == kiCoopModeAlias ? kiCoopModeAliasOf : g_coopmode.iMode;
        CRosterSnapshotComp *pcomp = PSnapshotComp();
        for (int irec = 0; irec < pdata->m_crolerec; ++irec) {
            const SRosterRoleRecord &rec = pdata->m_arolerec[irec];
            if (fCoopFilter && (rec.m_grfMode & BitFromEnumValue(iMode)) == 0)
                continue;
            if (!g_rostercastlinks.pfnFHasMember(rec.m_idRoleName))
                continue;
            CRosterRole *prole = g_rostercastlinks.pfnPNewRoleForName(this, &rec, irec);
            if (!prole)
                continue;
            const int islot = AddSlot(prole);
            DropObjectRef(reinterpret_cast<CBasic **>(&prole));
            if (pcomp && islot < pcomp->CEntry())
                SetSlotState(m_aryprole[islot], pcomp->m_aryentry[islot].m_state);
        }
    }
    m_fSlotsBuilt = 1;
    ReleaseRosterMod(&m_pmodOwn);
    m_pmodOwn = PRosterModNew(this, m_valuesBase);
}

void CRoster::InitCounts()
{
    m_acState[ROSTERSLOT_Alive] = CSlot();
    Recount();
}

void CRoster::Despawn()
{
    ReleaseAllMembers(1);
    for (int i = 0; i < m_aryslotmods.C(); ++i)
        ReleaseSlotMods(i);
    m_aryslotmods.Free();
    m_aryprole.Clear();
    ReleaseRosterMod(&m_pmodOwn);
    ReleaseRosterMod(&m_pmodComponent);
    CLo::Despawn();
}

void CRoster::SetSlotState(CRosterRole *prole, int32_t state)
{
    if (!prole || (m_bFlags & kfLoMarked))
        return;
    prole->m_state = state;
    Recount();
    g_jobplanmanager.RemoveRole(prole);
    CStep *pstep = PStepOf(prole->PMember());
    if (!pstep)
        return;
    if (state == ROSTERSLOT_Released) {
        const int value = 1;
        const void *apvArg[] = {pstep, &value};
        PRunSpliceCallback(this, EVID_OnStepUnspawnedByRoster, 2, apvArg);
        ReleaseObject(pstep, 1, 0);
    } else if (state == ROSTERSLOT_Dead && pstep->m_fFailOnDeath && pstep->FIsCalm()) {
        SMissionFailInfo info;
        info.Init(kMissionFailReasonMemberDied);
        if (g_rostercastlinks.pfnPFindEntryByHash)
            info.pentryCast = g_rostercastlinks.pfnPFindEntryByHash(pstep->NameId());
        if (m_ploOwningComp)
            info.idComponent = m_ploOwningComp->NameId();
        g_missionfailuremgr.RequestFail(info);
    }
}

void CRoster::Recount()
{
    int32_t acOld[kcRosterSlotState];
    for (int i = 0; i < kcRosterSlotState; ++i) {
        acOld[i] = m_acState[i];
        m_acState[i] = 0;
    }
    CRosterSnapshotComp *pcomp = FIsHost() ? PSnapshotComp() : nullptr;
    for (int i = 0; i < CSlot(); ++i) {
        const int32_t state = m_aryprole[i]->m_state;
        if (state >= 0 && state < kcRosterSlotState)
            ++m_acState[state];
        if (pcomp)
            pcomp->SetState(i, state);
    }
    if (m_acState[ROSTERSLOT_Alive] != acOld[ROSTERSLOT_Alive]) {
        CSignalArgs args;
        args.AppendObject(this, kcidRoster);
        FireSignal(&g_signalhub, kSignalDefeatedCountChanged, &args);
        args.Release();
    }
    if (m_acState[ROSTERSLOT_Dead] != acOld[ROSTERSLOT_Dead]) {
        CSignalArgs args;
        args.AppendObject(this, kcidRoster);
        FireSignal(&g_signalhub, kSignalDeadCountChanged, &args);
        args.Release();
    }
}

void CRoster::OnMemberAttached(int islot)
{
    CRosterRole *prole = m_aryprole[islot];
    CStep *pstep = PStepOf(prole->PMember());
    if (!pstep)
        return;
    for (int iset = 0; iset < 3; ++iset) {
        if (prole->m_grfAnimSet & (1u << iset))
            pstep->ModelAnimSetApply(iset);
    }
    if (prole->m_team != -1 && pstep->FIsLocallyOwned())
        pstep->TeamSet(prole->m_team);
    if (prole->m_bStepMark)
        pstep->m_bMarker = 1;
    ApplyModsToSlot(islot);
    AssignLinkedRole(islot);
    pstep->HeroEventRegister();
    const void *apvArg[] = {pstep};
    PRunSpliceCallback(this, EVID_OnAttachStepToRoster, 2, apvArg);
    CSignalArgs args;
    args.AppendObject(pstep, kcidStep);
    args.AppendObject(this, kcidRoster);
    FireSignal(&g_signalhub, kSignalStepAttachedToRoster, &args);
    args.Release();
    if (FIsLocallyOwned())
        ReplicateSlotMember(islot);
}

void CRoster::ReplicateSlotMember(int islot)
{
    CRosterRole *prole = m_aryprole[islot];
    CStep *pstep = PStepOf(prole->PMember());
    if (FIsHost()) {
        if (CRosterSnapshotComp *pcomp = PSnapshotComp()) {
            const int32_t id = pstep && pstep->m_psnapobj ? int32_t(pstep->m_psnapobj->m_id) : -1;
            pcomp->SetMemberId(islot, id);
        }
    }
    if (!pstep || !prole->m_bRelevant || !g_coopmode.fManager || !g_coopmode.fManagerOwnedHere)
        return;
    CAry<CLo *> aryplo{MEMK_Ary};
    aryplo.Append(pstep);
    for (int i = 0; i < CSlot(); ++i) {
        CLo *plo = m_aryprole[i]->PMember();
        if (i != islot && plo && m_aryprole[i]->m_bRelevant)
            aryplo.Append(plo);
    }
    if (aryplo.C() >= 2)
        CoopRegisterRelevantGroup(aryplo.begin(), aryplo.C());
}

void CRoster::ReleaseMember(CRosterRole *prole, int value)
{
    CStep *pstep = prole ? PStepOf(prole->PMember()) : nullptr;
    if (!pstep)
        return;
    const int iDistance = m_ploOwningComp ? RosterComponentReleaseMode(m_ploOwningComp) : 0;
    const void *apvArg[] = {pstep, &value};
    PRunSpliceCallback(this, EVID_OnStepUnspawnedByRoster, 2, apvArg);
    ReleaseObject(pstep, value, iDistance);
}

void CRoster::ReleaseAllMembers(int value)
{
    CRoster *proster = this;
    // The chain of mount sources ends at a roster that has an owning component (its
    // component releases its own), and never walks a loop twice.
    for (int c = 0; proster && c < 64; ++c) {
        for (int i = 0; i < proster->CSlot(); ++i) {
            if (proster->m_aryprole[i]->PMember())
                proster->ReleaseMember(proster->m_aryprole[i], value);
        }
        CRoster *prosterNext = proster->PMountSource();
        if (!prosterNext || prosterNext == this || prosterNext->m_ploOwningComp)
            break;
        proster = prosterNext;
    }
}

void CRoster::ForceDetachRole(CRosterRole *prole)
{
    if (!prole)
        return;
    if (CStep *pstep = PStepOf(prole->PMember())) {
        // The member may die in the release; a weak reference tells.
        CLo *ploHeld = nullptr;
        SetWeak(&ploHeld, static_cast<CLo *>(pstep));
        ReleaseMember(prole, 1);
        if (ploHeld && g_rostercastlinks.pfnPNewRoleForName) {
            SRosterRoleRecord rec;
            rec.m_idRoleName = prole->m_idRoleName;
            CRosterRole *proleNew = g_rostercastlinks.pfnPNewRoleForName(nullptr, &rec, -1);
            pstep->RosterEntrySet(proleNew);
            DropObjectRef(reinterpret_cast<CBasic **>(&proleNew));
        }
        SetWeak(&ploHeld, static_cast<CLo *>(nullptr));
    }
    prole->m_state = ROSTERSLOT_Alive;
    Recount();
    g_jobplanmanager.RemoveRole(prole);
}

void CRoster::KillDowned()
{
    for (int i = 0; i < CSlot(); ++i) {
        CStep *pstep = PMember(i);
        if (pstep && pstep->m_deathState == ROSTERSLOT_Downed)
            DamageResultApplyDirect(pstep, FLT_MAX, nullptr, 0);
    }
    if (!FIsLocallyOwned())
        return;
    for (int i = 0; i < CSlot(); ++i) {
        if (!m_aryprole[i]->PMember() && m_aryprole[i]->m_state == ROSTERSLOT_Downed)
            m_aryprole[i]->m_state = ROSTERSLOT_Alive;
    }
    Recount();
}

void CRoster::ResyncStates()
{
    const CNetConfigManager *pconfig = PNetConfigManager();
    if (!pconfig || pconfig->FIsEnabled(0, kkeyResyncRosterStates, 2)) {
        for (int i = 0; i < CSlot(); ++i) {
            CStep *pstep = PMember(i);
            if (pstep && pstep->m_deathState != m_aryprole[i]->m_state)
                m_aryprole[i]->m_state = pstep->m_deathState;
        }
    }
    Recount();
}

CLo *CRoster::SpawnSlotMember(int islot)
{
    if (islot < 0 || islot >= CSlot())
        return nullptr;
    return PSpawnForRole(m_aryprole[islot]);
}

CRosterRole *CRoster::PLinkedRoleFor(const CLo *plo, bool *pfFree) const
{
    *pfFree = false;
    for (CRosterRole *prole : m_aryprole) {
        if (prole->PMember() == plo)
            return prole;
    }
    for (CRosterRole *prole : m_aryprole) {
        if (prole->m_state == ROSTERSLOT_Alive && (prole->m_grfRole & kfRoleLinkable) &&
            (!prole->PAssigned() || prole->PAssigned() == plo)) {
            *pfFree = true;
            return prole;
        }
    }
    return nullptr;
}

CRosterRole *CRoster::PFreeLinkedRole(CRosterRole *prole, int grf)
{
    CLo *ploMember = prole ? prole->PMember() : nullptr;
    CRoster *prosterLinked = PMountSource();
    if (!ploMember || !prosterLinked)
        return nullptr;
    bool fFree = false;
    CRosterRole *proleFound = prosterLinked->PLinkedRoleFor(ploMember, &fFree);
    if (proleFound && fFree && (grf & 1))
        PSpawnForRole(proleFound);
    return proleFound;
}

int CRoster::FindSlotOfRole(const CRosterRole *prole) const
{
    for (int i = 0; i < CSlot(); ++i) {
        if (m_aryprole[i] == prole)
            return i;
    }
    return -1;
}

int CRoster::FindSlotOfStep(const CLo *plo) const
{
    for (int i = 0; i < CSlot(); ++i) {
        if (plo && m_aryprole[i]->PMember() == plo)
            return i;
    }
    return -1;
}

int CRoster::FindSlotByRoleName(uint64_t id) const
{
    for (int i = CSlot() - 1; i >= 0; --i) {
        if (m_aryprole[i]->m_idRoleName == id || m_aryprole[i]->m_idAltName == id)
            return i;
    }
    return -1;
}

CStep *CRoster::PFirstMember() const
{
    for (int i = 0; i < CSlot(); ++i) {
        if (CStep *pstep = PMember(i))
            return pstep;
    }
    return nullptr;
}

CStep *CRoster::PFirstActiveMember() const
{
    for (int i = 0; i < CSlot(); ++i) {
        CStep *pstep = PMember(i);
        if (pstep && m_aryprole[i]->m_state != ROSTERSLOT_Dead)
            return pstep;
    }
    return nullptr;
}

int CRoster::CountInStates(uint32_t grfState) const
{
    int c = 0;
    for (int i = 0; i < kcRosterSlotState; ++i) {
        if (grfState & (1u << i))
            c += m_acState[i];
    }
    return c;
}

int CRoster::CountInStateRange(int first, int end) const
{
    int c = 0;
    for (int i = first < 0 ? 0 : first; i < end && i < kcRosterSlotState; ++i)
        c += m_acState[i];
    return c;
}

bool CRoster::FCompareAliveCount(int op, int value) const
{
    const int a = m_acState[ROSTERSLOT_Alive];
    const int b = CSlot();
    switch (op) {
    case 0:
        return a == b;
    case 1:
        return a > 0;
    case 2:
        return a >= value;
    case 3:
        return a <= value;
    case 4:
        return a == value;
    case 5:
        return b - a <= value;
    default:
        return false;
    }
}

int CRoster::SlotFlagOfRole(const CRosterRole *prole) const
{
    const int islot = FindSlotOfRole(prole);
    const CRosterSnapshotComp *pcomp = PSnapshotComp();
    if (islot < 0 || !pcomp || islot >= pcomp->CEntry())
        return 0;
    return pcomp->m_aryentry[islot].m_flag;
}

void CRoster::SetSlotFlagFromRole(const CRosterRole *prole)
{
    const int islot = FindSlotOfRole(prole);
    if (islot < 0 || !FIsHost())
        return;
    if (CRosterSnapshotComp *pcomp = PSnapshotComp())
        pcomp->SetFlag(islot, prole->m_bReplicatedFlag);
}

void CRoster::FireArenaChanged(int32_t arenaNew, int32_t arenaOld)
{
    CSignalArgs args;
    args.AppendObject(this, kcidRoster);
    args.args[args.count++].AssignEnum(kenumSgwArena, arenaNew);
    args.args[args.count++].AssignEnum(kenumSgwArena, arenaOld);
    FireSignal(&g_signalhub, kSignalArenaChangedForRoster, &args);
    args.Release();
}

void CRoster::SetArena(int32_t arena)
{
    if (arena == m_arena)
        return;
    const int32_t arenaOld = m_arena;
    m_arena = arena;
    if (FIsHost()) {
        if (CRosterSnapshotComp *pcomp = PSnapshotComp())
            pcomp->SetArena(arena);
    }
    FireArenaChanged(arena, arenaOld);
}

void CRoster::TakeArena(int32_t arena)
{
    if (arena == m_arena)
        return;
    const int32_t arenaOld = m_arena;
    m_arena = arena;
    FireArenaChanged(arena, arenaOld);
}

void CRoster::SetEncounter(CLo *ploEncounter)
{
    SetWeak(&m_ploEncounter, ploEncounter);
    for (CRosterRole *prole : m_aryprole)
        prole->RefreshAssignment();
}

void CRoster::SetOwningComponent(CLo *ploComp)
{
    if (ploComp == m_ploOwningComp)
        return;
    SetComponentTaskSubscriptions(m_ploOwningComp, false);
    SetWeak(&m_ploOwningComp, ploComp);
    if (ploComp) {
        for (CRosterRole *prole : m_aryprole)
            prole->SetEnabled(false);
        const SRosterModValues *pvalues = RosterComponentModValues(ploComp, this);
        if (pvalues) {
            if (m_pmodComponent) {
                m_pmodComponent->m_values.CopyFrom(*pvalues);
                m_pmodComponent->SetOwner(this);
                m_pmodComponent->RefreshOwner();
            } else {
                m_pmodComponent = PRosterModNew(this, *pvalues);
            }
        } else {
            ReleaseRosterMod(&m_pmodComponent);
        }
        SetComponentTaskSubscriptions(ploComp, true);
    } else {
        ReleaseRosterMod(&m_pmodComponent);
    }
    for (CRosterRole *prole : m_aryprole)
        prole->RefreshMembers();
}

void CRoster::SetComponentTaskSubscriptions(const CLo *ploComp, bool fSubscribe)
{
    if (!ploComp)
        return;
    const CTaskGraphMgr *pmgr = PTaskGraphMgr();
    const int16_t aiinst[] = {ploComp->m_iFirstTask, ploComp->m_iLastTask};
    for (int i = 0; i < 2; ++i) {
        const STaskInst *pinst = pmgr->PInst(aiinst[i]);
        // One task named twice is one subscription.
        if (!pinst || (i == 1 && aiinst[1] == aiinst[0]))
            continue;
        const STaskPath path = pmgr->PathOfInst(pinst);
        if (fSubscribe)
            SubscribeTask(path);
        else
            UnsubscribeTask(path);
    }
}

void CRoster::StoreModInt(int32_t rmv, int32_t value)
{
    if (int32_t *pn = m_valuesBase.PIntField(rmv))
        *pn = value;
}

namespace {

CSpliceList *PObjectListNew(const CAry<CBasic *> &arypbasic)
{
    return PSpliceListNew(arypbasic.C(), arypbasic.begin(), kVarkObject, CSpliceList::kModeOwned);
}

} // namespace

CSpliceList *CRoster::PListRoles() const
{
    CAry<CBasic *> arypbasic{MEMK_Ary};
    for (CRosterRole *prole : m_aryprole)
        arypbasic.Append(prole);
    return PObjectListNew(arypbasic);
}

CSpliceList *CRoster::PListMembers() const
{
    CAry<CBasic *> arypbasic{MEMK_Ary};
    for (int i = 0; i < CSlot(); ++i) {
        if (CStep *pstep = PMember(i))
            arypbasic.Append(pstep);
    }
    return PObjectListNew(arypbasic);
}

CSpliceList *CRoster::PListRelevantComponents() const
{
    // A watcher that has gone leaves a null behind; the list holds the living ones.
    CAry<CBasic *> arypbasic{MEMK_Ary};
    for (int i = 0; i < m_arypcompRelevant.C(); ++i) {
        if (CBasic *pcomp = m_arypcompRelevant[i])
            arypbasic.Append(pcomp);
    }
    return PObjectListNew(arypbasic);
}

int64_t CRoster::GetSpliceClassKind() const
{
    return CLo::GetSpliceClassKind() | kgrfSpliceClassKindRoster;
}

void CRoster::AddRelevantComponent(CBasic *pcomp)
{
    m_arypcompRelevant.Append(pcomp);
}

void CRoster::RemoveRelevantComponent(CBasic *pcomp)
{
    for (int i = 0; i < m_arypcompRelevant.C(); ++i) {
        if (m_arypcompRelevant[i] != pcomp)
            continue;
        m_arypcompRelevant.RemoveAtOrdered(i);
        return;
    }
}
