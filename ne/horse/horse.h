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
    QM_CLASS_IDENTITY(kcidHorse)
};

// While set, the hero's horse is the loaner horse (script HERO_HORSE_IS_LOANER).
extern bool g_fHeroHorseIsLoaner;

// The role name of the horse to look for or spawn for a coat the player chose: the plain or the
// arrows variant. An unknown coat gives the dapple horse.
uint64_t HorseNameForCoat(uint64_t hashCoat, bool fArrows);
