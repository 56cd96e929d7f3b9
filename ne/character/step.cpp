#include "ne/character/step.h"

#include "ne/anim/modelskeleton.h"
#include "ne/core/frameclock.h"
#include "ne/damage/damageinfo.h"
#include "ne/damage/stepblackboard.h"
#include "ne/horse/mountmgr.h"
#include "ne/object/lolist.h"
#include "ne/object/rosterrole.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/worldmgr.h"

extern const uint32_t g_cbCStep = sizeof(CStep);

void *PvCreateCStep(void *pvArena)
{
    return PvCreateBasic<CStep>(pvArena);
}

void DestroyCStep(void *pv)
{
    DeleteVirtualObject(pv);
}

CStep::~CStep()
{
    RosterEntrySet(nullptr);
    delete m_pmountmgr;
    DropObjectRef(&m_pBlackboard);
}

void CStep::InitFromDefinition(const SSpawnArgs *pargs)
{
    CPo::InitFromDefinition(pargs);
    // A character stays upright whatever its body meets.
    m_physSet.SetRotationLocked(true);
    // A character that spawns again starts with fresh facts.
    DropObjectRef(&m_pBlackboard);
    TakeObjectRef(&m_pBlackboard, new CStepBlackboard(this));
}

CStepBlackboard *CStep::PBlackboard() const
{
    return static_cast<CStepBlackboard *>(m_pBlackboard);
}

bool CStep::FCanBeWounded() const
{
    const CStepBlackboard *pbb = PBlackboard();
    return pbb && (pbb->m_grfStepAbilities & kgrfStepAbAllowWounded);
}

void CStep::DamageApply(CDamageResult *presult)
{
    if (!presult)
        return;
    // Destroy: dead at once. Crush: defeated at once, wounded when it may be, and nothing more.
    if (presult->grf & kfDamageResultDestroy)
        m_deathState = kdeathDead;
    if (presult->grf & kfDamageResultCrush) {
        m_flHealth = 0.0f;
        m_deathState = FCanBeWounded() ? kdeathWounded : kdeathDead;
        return;
    }
    if ((presult->grf & kfDamageResultAdjustHitPoints) && presult->flHealthDamage != 0.0f)
        HealthAdjust(presult->flHealthDamage);
    if (m_flHealth <= 0.0f)
        m_deathState = m_deathState == kdeathDead || !FCanBeWounded() ? kdeathDead : kdeathWounded;
}

CMountManager *CStep::PMountManager()
{
    if (!m_pmountmgr)
        m_pmountmgr = new CMountManager(this);
    return m_pmountmgr;
}

void CStep::RosterEntrySet(CRosterRole *prole)
{
    if (prole == m_proleRoster)
        return;
    CBasic *pbasicOld = m_proleRoster;
    m_proleRoster = nullptr;
    CBasic *pbasicNew = nullptr;
    TakeObjectRef(&pbasicNew, prole);
    m_proleRoster = prole;
    DropObjectRef(&pbasicOld);
    // Out of a roster, no slot forces anything on it.
    if (!prole)
        RosterOverridesSet(-1, -1);
}

void CStep::KindIndexRefresh()
{
    ++m_cKindRefresh;
    const int32_t combatantk = m_iCombatantKindOverride != -1 ? m_iCombatantKindOverride : m_iCombatantKindDefault;
    if (combatantk == m_iCombatantKind)
        return;
    m_iCombatantKind = combatantk;
    HeroRelationshipRefresh();
}

void CStep::HeroRelationshipRefresh()
{
    constexpr int32_t kcombatantkJoinHeroFights = 2;
    constexpr int32_t kherelkBuddy = 0;
    m_iHeroRelationship = m_iHeroRelationshipOverride != -1      ? m_iHeroRelationshipOverride
                          : m_iCombatantKind == kcombatantkJoinHeroFights ? kherelkBuddy
                                                                          : m_iHeroRelationshipDefault;
}

void CStep::DefaultCombatantKindSet(int32_t combatantk)
{
    if (combatantk == m_iCombatantKindDefault)
        return;
    m_iCombatantKindDefault = combatantk;
    KindIndexRefresh();
}

void CStep::DefaultHeroRelationshipSet(int32_t herelk)
{
    if (herelk == m_iHeroRelationshipDefault)
        return;
    m_iHeroRelationshipDefault = herelk;
    HeroRelationshipRefresh();
}

void CStep::RosterOverridesSet(int32_t combatantk, int32_t herelk)
{
    m_iCombatantKindOverride = combatantk;
    if (herelk == m_iHeroRelationshipOverride)
        return;
    // The kind refresh derives the relationship only when the kind changes, so a forced
    // relationship that changes alone is derived here.
    m_iHeroRelationshipOverride = herelk;
    HeroRelationshipRefresh();
}

uint64_t CStep::RosterSlotGet() const
{
    return m_proleRoster ? m_proleRoster->m_idRoleName : ~0ull;
}

void DamageResultApplyDirect(CStep *pstepVictim, float amount, CLo *, uint32_t)
{
    if (!pstepVictim)
        return;
    if (amount > 0.0f)
        pstepVictim->m_deathState = 3;
    else if (amount < 0.0f) {
        // A heal gives its amount as health; a downed or dead victim comes back with it.
        pstepVictim->HealthAdjust(-amount);
        if (pstepVictim->m_deathState >= 2)
            pstepVictim->m_deathState = 0;
    }
}

void CStep::ResetFrameCachesAll()
{
    // No character can be spawned yet, so no cache holds a value.
}

int CStep::CLiving()
{
    int c = 0;
    for (int32_t cid = kcidStep; cid <= kcidStepLast; ++cid) {
        for (CLo *plo = g_worldmgr.PObjectListOfType(cid)->m_ploFirst; plo; plo = LoTypeList::PNext(plo))
            c += static_cast<const CStep *>(plo)->m_deathState == 0;
    }
    return c;
}

void CStep::AwarenessUpdateAll()
{
    // No character keeps an awareness record yet.
}

const SPhysShape *CStep::PMotionShape(const CLo *)
{
    return nullptr;
}

bool CStep::GetMovementBox(const CLo *, const SXform &, SAabb &)
{
    return false;
}

CGadgetManager *CStep::PGadgetManager(const CLo *ploCharacter)
{
    const int32_t cid = ploCharacter ? ploCharacter->ClassId() : -1;
    return cid >= kcidStep && cid <= kcidStepLast ? static_cast<const CStep *>(ploCharacter)->m_pgadgetmgr
                                                  : nullptr;
}

uint32_t CStep::BitOfStatusKind(int32_t sek)
{
    return sek == -1 ? 0u : 1u << (uint32_t(sek) % 32);
}

bool CStep::FListHasStatusEffects(const std::vector<SStatusEffect> &astatus, uint32_t grfsek)
{
    const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    for (const SStatusEffect &effect : astatus) {
        if ((BitOfStatusKind(effect.sek) & grfsek) != 0 &&
            (effect.tickExpiry == TICK_NEVER || effect.tickExpiry >= tickNow))
            return true;
    }
    return false;
}

SXform CStep::BoneTransformGet(bool *pfFound) const
{
    constexpr uint64_t khashBoneFocus = 0xf49650839cull;
    const int iBone = GetBoneIndex(khashBoneFocus, CModelSkeleton::kmodeQuiet);
    if (pfFound)
        *pfFound = iBone >= 0;
    if (iBone < 0)
        return g_xformIdentity;
    SXform xform;
    GetBoneMatWorld(xform, iBone);
    return xform;
}
