#pragma once

#include "ne/core/refary.h"
#include "ne/object/attracthero.h"
#include "ne/world/sequence.h"

#include <cstdint>

class CBasic;
class CRoster;
class CSpliceList;

constexpr int32_t kcidInstigatorSequence = 431;

// A sequence that starts when its instigator is reached, or at once when forced. Main thread.
class CInstigatorSequence : public CSequence
{
public:
    CInstigatorSequence() = default;
    ~CInstigatorSequence() override;
    QM_CLASS_IDENTITY(kcidInstigatorSequence)

    // "instigator": the instigator's name; setting it forgets the cached object.
    uint64_t OidInstigator() const { return m_oidInstigator; }
    void SetOidInstigator(uint64_t oid);
    // "INSTIGATOR_DIRECT": the cached object; without one and unless lookups are off, the object
    // of that name nearest the sequence, cached (held weakly) for the next read.
    CLo *PInstigator();
    // Setting an object caches it and stops the lookup by name.
    void SetInstigator(CLo *plo);

    // "ATTRACT_CONVERSATION": the conversation, and the sequence's owner with it.
    void SetAttractConversation(uint64_t oid);
    void SetAttractConversationRepeat(float dt) { m_attraction.m_dtConversationRepeat = dt; }
    void SetAttractRange(float dx) { m_attraction.m_dxRange = dx; }
    bool FUseAttractHeroBehavior() const { return m_attraction.m_fEnabled; }
    // Nothing when unchanged; otherwise the attraction is applied again.
    void SetUseAttractHeroBehavior(bool f) { m_attraction.SetEnabled(f); }
    void SetInteractHoldTime(float dt) { m_dtInteractHold = dt; }
    void SetTriggerRange(float dx) { m_dxTriggerRange = dx; }

    // "INSTIGATOR_ACTORS_DIRECT": the rosters whose members may instigate, in list order, held
    // weakly; anything in the list that is not a roster is left out.
    void SetInstigatorActors(const CSpliceList *plist);
    const CRefAry<CRoster> &Actors() const { return m_aryprosterActor; }

    // "WAYPOINT_KIND" (-1: no waypoint) and "WAYPOINT_LABEL" (-1: the task's text).
    // The sequence shows no waypoint of its own yet, so setting one only stores it.
    int32_t WaypointKind() const { return m_waypointk; }
    void SetWaypointKind(int32_t waypointk) { m_waypointk = waypointk; }
    uint64_t WaypointLabel() const { return m_tbidWaypointLabel; }
    void SetWaypointLabel(uint64_t tbid) { m_tbidWaypointLabel = tbid; }

    // "FORCE_INSTIGATE": the sequence starts as if instigated.
    void ForceInstigate() { m_fForce = true; }
    bool FForced() const { return m_fForce; }

    const SAttractHero &Attraction() const { return m_attraction; }
    SAttractHero &Attraction() { return m_attraction; }
    float DtInteractHold() const { return m_dtInteractHold; }

    float m_dxTriggerRange = 0.0f; // "TRIGGER_RANGE", read in place
    CBasic *m_pinteractmod = nullptr; // weak; "INTERACT_MOD", read in place

private:
    uint64_t m_oidInstigator = ~0ull;
    CLo *m_ploInstigator = nullptr; // weak
    bool m_fNoLookup = false;
    bool m_fForce = false;
    float m_dtInteractHold = -1.0f;
    int32_t m_waypointk = -1;
    uint64_t m_tbidWaypointLabel = ~0ull;
    CRefAry<CRoster> m_aryprosterActor{MEMK_Object};
    SAttractHero m_attraction;
};
