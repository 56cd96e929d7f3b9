#include "ne/story/rostercomponent.h"

#include "ne/aijob/jobplanmgr.h"
#include "ne/character/hero.h"
#include "ne/converse/proximitypacks.h"
#include "ne/core/ptrset.h"
#include "ne/object/rosterrole.h"
#include "ne/object/volume.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicecallback.h"
#include "ne/script/statelistener.h"
#include "ne/world/roster.h"

extern const uint32_t g_cbCRosterComponent = sizeof(CRosterComponent);

namespace {

// Block reasons.
constexpr int32_t kreasonNone = -1;
constexpr int32_t kreasonNotInStory = 0;
constexpr int32_t kreasonNoHeroInVolume = 3;
constexpr int32_t kreasonScramOrdered = 11;
constexpr int32_t kreasonSuppressedByHost = 12;
constexpr int32_t kreasonNoJobDeck = 13;
constexpr int32_t kreasonSuppressed = 15;

CRosterComponent *PRosterComponent(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidRosterComponent) ? static_cast<CRosterComponent *>(plo)
                                                                   : nullptr;
}

} // namespace

CRosterComponent::~CRosterComponent()
{
    // The pack set must not keep a user that is gone.
    g_proximitypacks.Unregister(&m_packuser);
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_pvolumeRequired), nullptr);
}

CRosterComponent *CRosterComponent::POwnerOf(CRosterComponent *pcomp)
{
    while (CRosterComponent *pcompParent = PRosterComponent(pcomp ? pcomp->PParent() : nullptr))
        pcomp = pcompParent;
    return pcomp;
}

void CRosterComponent::AddRoster(CRoster *proster)
{
    if (!proster)
        return;
    for (CBasic *pbasic : m_aryprosterAll) {
        if (pbasic == proster)
            return;
    }
    m_aryprosterAll.Append(proster);
}

void CRosterComponent::SetDeferUnspawnRule(int32_t rule)
{
    if (rule >= UNSPAWNRULE_Far && rule <= UNSPAWNRULE_Scram)
        m_ruleDeferUnspawn = rule;
}

void CRosterComponent::OrderScram(int32_t traitMove, int32_t traitExtra)
{
    m_ruleDeferUnspawn = UNSPAWNRULE_Scram;
    m_fScramOrdered = 1;
    m_fScramPending = 1;
    m_traitScramMove = traitMove;
    m_traitScramExtra = traitExtra;
}

void CRosterComponent::SetPlacementHold(bool fHold)
{
    m_grfHold = fHold ? m_grfHold | kfRosterHoldPlacement : m_grfHold & ~kfRosterHoldPlacement;
}

void CRosterComponent::RequirePlayerInSpawnVolume(CVolume *pvolume, bool fOnlyUntilFirstSpawn)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_pvolumeRequired), pvolume);
    m_fRequiredOnlyUntilFirstSpawn = uint8_t(fOnlyUntilFirstSpawn);
}

int32_t CRosterComponent::RequiredSpawnVolumeBlockReason() const
{
    if (!m_pvolumeRequired || (m_fRequiredOnlyUntilFirstSpawn && m_fHasSpawned))
        return kreasonNone;
    if (g_pHero && FIsSo(g_pHero) && m_pvolumeRequired->FContainsPoint(static_cast<CSo *>(g_pHero)->GetPosWorld()))
        return kreasonNone;
    return kreasonNoHeroInVolume;
}

int32_t CRosterComponent::SpawnBlockReason() const
{
    if (m_fScramOrdered)
        return kreasonScramOrdered;
    if (m_grfSuppress & 1)
        return kreasonSuppressedByHost;
    if (m_grfSuppress & 2)
        return kreasonSuppressed;
    if (!FInStory())
        return kreasonNotInStory;
    // Job decks are not built yet, and without one no character is fielded.
    return kreasonNoJobDeck;
}

bool CRosterComponent::FAnyRosterHasMember() const
{
    for (CBasic *pbasic : m_aryprosterAll) {
        const CRoster *proster = static_cast<const CRoster *>(pbasic);
        if (proster && proster->FHasMember())
            return true;
    }
    return false;
}

void CRosterComponent::UpdateSpawnState()
{
    if (!FIsOwner() || !FIsLocallyOwned())
        return;
    const int32_t reason = SpawnBlockReason();
    m_fScramPending = 0;
    for (int32_t stateBefore = -2; stateBefore != m_spawnState;) {
        stateBefore = m_spawnState;
        switch (m_spawnState) {
        case ROSTERSPAWN_Withdrawn:
            if (reason == kreasonNone)
                SetSpawnState(ROSTERSPAWN_Allowed);
            else if (!FAnyRosterHasMember())
                SetSpawnState(ROSTERSPAWN_Dormant);
            break;
        case ROSTERSPAWN_Dormant:
            if (reason == kreasonNone)
                SetSpawnState(ROSTERSPAWN_Allowed);
            break;
        case ROSTERSPAWN_Allowed:
            if (reason != kreasonNone)
                SetSpawnState(ROSTERSPAWN_Withdrawn);
            break;
        default:
            break;
        }
    }
}

void CRosterComponent::SetSpawnState(int32_t state)
{
    if (state == m_spawnState)
        return;
    const int32_t stateOld = m_spawnState;
    if (stateOld == ROSTERSPAWN_Allowed)
        g_proximitypacks.Unregister(&m_packuser);
    m_spawnState = state;
    // Withdrawn or out of the story: the members walk away by the rule; dormant: they go at once.
    const bool fRelease =
        state == ROSTERSPAWN_Withdrawn || state == ROSTERSPAWN_None || state == ROSTERSPAWN_Dormant;
    if (fRelease) {
        const int value = state == ROSTERSPAWN_Dormant ? 0 : 1;
        for (int i = 0; i < m_aryprosterAll.C(); ++i) {
            if (CRoster *proster = static_cast<CRoster *>(m_aryprosterAll[i]))
                proster->ReleaseAllMembers(value);
        }
    }
    if (state == ROSTERSPAWN_Allowed) {
        g_proximitypacks.Register(&m_packuser);
        if (m_pvolumeRequired)
            m_fHasSpawned = 1;
    }
    // Between fielding (Withdrawn, Allowed) and not fielding (None, Dormant) every slot is the
    // job planner's to fill again.
    const auto fFielding = [](int32_t s) { return s == ROSTERSPAWN_Withdrawn || s == ROSTERSPAWN_Allowed; };
    if (fFielding(stateOld) != fFielding(state)) {
        for (int i = 0; i < m_aryprosterAll.C(); ++i) {
            CRoster *proster = static_cast<CRoster *>(m_aryprosterAll[i]);
            for (int islot = 0; proster && islot < proster->CSlot(); ++islot)
                g_jobplanmanager.AddRole(proster->PRole(islot));
        }
    }
    if (stateOld == ROSTERSPAWN_Allowed)
        RefreshSpawnedAndReady();
}

void CRosterComponent::RefreshSpawnedAndReady()
{
    // Only the machine that owns the component decides; job plans, which also make a slot
    // ready, are not built, so a slot is ready while its owner allows characters.
    const CRosterComponent *pcompOwner = POwnerOf(this);
    const bool fAllowed = pcompOwner && pcompOwner->m_spawnState == ROSTERSPAWN_Allowed;
    bool fReady = true;
    for (int i = 0; i < m_aryprosterAll.C(); ++i) {
        CRoster *proster = static_cast<CRoster *>(m_aryprosterAll[i]);
        if (!proster) {
            fReady = false;
            continue;
        }
        for (int islot = 0; islot < proster->CSlot(); ++islot) {
            CRosterRole *prole = proster->PRole(islot);
            if (!prole)
                continue;
            if (FIsLocallyOwned() && prole->m_fSpawnedAndReady != uint8_t(fAllowed)) {
                prole->m_fSpawnedAndReady = uint8_t(fAllowed);
                CSignalArgs args;
                args.AppendObject(prole, kcidRosterRole);
                FireSignal(&g_signalhub, kSignalSpawnedAndReadyChanged, &args);
                args.Release();
            }
            fReady = fReady && prole->m_fSpawnedAndReady;
        }
    }
    const bool fWasReady = m_fRostersReady;
    m_fRostersReady = uint8_t(fReady);
    if (fReady && !fWasReady)
        OnRostersSpawnedAndReady();
}

void CRosterComponent::OnRostersSpawnedAndReady()
{
    RunSpliceCallback(this, EVID_OnOwnedRostersSpawnedAndReady);
}

void CRosterComponent::TakeRosterOwnership()
{
    for (int i = 0; i < m_aryprosterAll.C(); ++i) {
        CRoster *proster = static_cast<CRoster *>(m_aryprosterAll[i]);
        if (proster && proster->POwningComponent() != this)
            proster->SetOwningComponent(this);
    }
    if (FIsLocallyOwned())
        SetSpawnState(ROSTERSPAWN_Withdrawn);
}

void CRosterComponent::OnStateChanged(int32_t stateOld, int32_t stateNew)
{
    CStoryComponent::OnStateChanged(stateOld, stateNew);
    if (!FIsOwner())
        return;
    const bool fEntering = stateNew == STORYSTATE_PreActive || stateNew == STORYSTATE_Active;
    if (fEntering && (stateOld == STORYSTATE_None || stateOld == STORYSTATE_PostActive)) {
        TakeRosterOwnership();
    } else if (stateNew == STORYSTATE_None) {
        SetSpawnState(ROSTERSPAWN_None);
        for (int i = 0; i < m_aryprosterAll.C(); ++i) {
            CRoster *proster = static_cast<CRoster *>(m_aryprosterAll[i]);
            if (proster && proster->POwningComponent() == this)
                proster->SetOwningComponent(nullptr);
        }
    }
}

void CRosterComponent::UpdateRosters()
{
    // The locus, the deck's planning and dead-member releases, the deck-complete flag and the
    // rejection volume need job decks and loci, which are not built; the spawn state is.
    UpdateSpawnState();
}

void CRosterComponent::UpdatePreActive()
{
    UpdateRosters();
}

void CRosterComponent::UpdateActive(bool fPostActive)
{
    CStoryComponent::UpdateActive(fPostActive);
    UpdateRosters();
}

bool CRosterComponent::FBusy()
{
    // A nested component's characters come and go as its owner decides, and only an owner in the
    // story decides at all.
    const CRosterComponent *pcompOwner = POwnerOf(this);
    if (pcompOwner && (pcompOwner->m_spawnState == ROSTERSPAWN_Allowed ||
                       (pcompOwner->m_fScramPending && pcompOwner->m_state != STORYSTATE_None)))
        return true;
    return FAnyRosterHasMember();
}

int RosterComponentReleaseMode(const CLo *ploComp)
{
    const CRosterComponent *pcomp = PRosterComponent(const_cast<CLo *>(ploComp));
    return pcomp ? pcomp->m_ruleDeferUnspawn : 0;
}

const SRosterModValues *RosterComponentModValues(const CLo *, const CRoster *)
{
    return nullptr;
}

void RosterComponentOnFlagsChanged(CLo *, CRoster *) {}

void RosterComponentOnMembersChanged(CLo *, CRoster *) {}

CStateListener g_listenerStory;
