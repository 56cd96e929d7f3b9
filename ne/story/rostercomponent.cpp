#include "ne/story/rostercomponent.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/statelistener.h"
#include "ne/world/roster.h"

extern const uint32_t g_cbCRosterComponent = sizeof(CRosterComponent);

namespace {

// Block reasons.
constexpr int32_t kreasonNone = -1;
constexpr int32_t kreasonNotInStory = 0;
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
    m_spawnState = state;
    // Withdrawn or out of the story: the members walk away by the rule; dormant: they go at once.
    const bool fRelease =
        state == ROSTERSPAWN_Withdrawn || state == ROSTERSPAWN_None || state == ROSTERSPAWN_Dormant;
    if (!fRelease)
        return;
    const int value = state == ROSTERSPAWN_Dormant ? 0 : 1;
    for (int i = 0; i < m_aryprosterAll.C(); ++i) {
        if (CRoster *proster = static_cast<CRoster *>(m_aryprosterAll[i]))
            proster->ReleaseAllMembers(value);
    }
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
