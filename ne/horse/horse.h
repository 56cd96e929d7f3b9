#pragma once

#include "ne/character/step.h"

#include <cstdint>

constexpr int kcidHorse = 16;

// A horse: a character that others ride. So far what the warp and the cast list ask of one.
// Main thread.
class CHorse final : public CStep
{
public:
    CHorse() = default;
    ~CHorse() override;
    QM_CLASS_IDENTITY(kcidHorse)

    // The character whose mount manager holds the horse ("CLAIMANT"); null when none.
    CStep *PClaimant() const { return m_pstepClaimant; }
    // Nothing when unchanged. Any claimant marks the horse as claimed once; a hero's claim marks
    // it as claimed by the hero.
    void SetClaimant(CStep *pstepClaimant);
    // "IS_HERO_HORSE".
    void SetHeroHorse(bool fHeroHorse) { m_fIsHeroHorse = fHeroHorse ? 1 : 0; }

    CStep *m_pstepClaimant = nullptr; // weak
    uint8_t m_fEverClaimed = 0;
    uint8_t m_fClaimedByHero = 0;
    uint8_t m_fIsHeroHorse = 0;
};

// While set, the hero's horse is the loaner horse (script HERO_HORSE_IS_LOANER).
extern bool g_fHeroHorseIsLoaner;

// The role name of the horse to look for or spawn for a coat the player chose: the plain or the
// arrows variant. An unknown coat gives the dapple horse.
uint64_t HorseNameForCoat(uint64_t hashCoat, bool fArrows);
