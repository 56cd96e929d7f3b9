#pragma once

#include <cstdint>

class CAttractHeroParams;
class CBasic;
class CLo;

// Embedded in objects that make a character attract the hero (an instigator sequence, for one):
// the conversation and range of the attraction, and, while it is enabled and active, the
// attraction request aimed at the hero that the target character's attract-hero behaviour
// follows. Main thread.
struct SAttractHero
{
    SAttractHero() = default;
    SAttractHero(const SAttractHero &) = delete;
    SAttractHero &operator=(const SAttractHero &) = delete;
    ~SAttractHero() { Release(); }

    // The target character and whether the attraction is active now. The request exists exactly
    // while the record is enabled and active; it is made on first need, aimed at the hero.
    void SetTarget(CLo *ploCharacter, bool fActive);
    // "USE_ATTRACT_HERO_BEHAVIOR": nothing when unchanged; otherwise the target is applied again.
    void SetEnabled(bool fEnabled);
    // Drops every reference.
    void Release();

    uint64_t m_oidConversation = ~0ull;
    float m_dtConversationRepeat = -1.0f;
    float m_dxRange = 0.0f;
    bool m_fEnabled = false; // the attract-hero behaviour is used
    bool m_fActive = false;
    CBasic *m_ploOwner = nullptr;  // weak: the holder's owner when the conversation was set
    CBasic *m_ploTarget = nullptr; // weak: the attracted character
    CAttractHeroParams *m_pattract = nullptr; // counted: the attraction request
};
