#pragma once

#include "ne/world/sequence.h"

#include <cstdint>

class CBasic;

constexpr int32_t kcidInstigatorSequence = 431;

// What a sequence does to draw a character to the hero while it waits for its instigator.
struct SAttraction
{
    uint64_t m_oidConversation = ~0ull;
    float m_dtConversationRepeat = 0.0f;
    float m_dxRange = 0.0f;
    bool m_fUseHeroBehavior = false;
    bool m_fActive = false;
    CLo *m_ploOwner = nullptr;       // the sequence's owner when the conversation was set; weak
    CLo *m_ploAttracted = nullptr;   // the attracted character; weak
    CBasic *m_pAttractBehavior = nullptr; // counted; made while active with the flag set
};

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
    bool FUseAttractHeroBehavior() const { return m_attraction.m_fUseHeroBehavior; }
    // Nothing when unchanged; otherwise the attraction is applied again.
    void SetUseAttractHeroBehavior(bool f);
    void SetInteractHoldTime(float dt) { m_dtInteractHold = dt; }
    void SetTriggerRange(float dx) { m_dxTriggerRange = dx; }

    // "FORCE_INSTIGATE": the sequence starts as if instigated.
    void ForceInstigate() { m_fForce = true; }
    bool FForced() const { return m_fForce; }

    const SAttraction &Attraction() const { return m_attraction; }
    float DtInteractHold() const { return m_dtInteractHold; }

    float m_dxTriggerRange = 0.0f; // "TRIGGER_RANGE", read in place

private:
    // While the attraction is active with the flag set the attracted character is to follow an
    // attract behaviour aimed at the hero; otherwise that behaviour is dropped.
    void ApplyAttraction();

    uint64_t m_oidInstigator = ~0ull;
    CLo *m_ploInstigator = nullptr; // weak
    bool m_fNoLookup = false;
    bool m_fForce = false;
    float m_dtInteractHold = 0.0f;
    SAttraction m_attraction;
};
