#pragma once

#include "ne/object/so.h"

#include <cstdint>

constexpr int32_t kcidJoltObject = 145;

// Jolt flags.
enum : int32_t
{
    kgrfjoltpRetrigger = 1,
    kgrfjoltpBlendUsingVelocity = 2,
    kgrfjoltpMatchPhase = 4,
};

// An object that plays short additive jolt animations on others. Main thread.
class CJoltObject final : public CSo
{
public:
    QM_CLASS_IDENTITY(kcidJoltObject)

    // Starts the owner's jolt animation: the jolt's id, or -1 for a null owner, an animation
    // of -1, a strength of 0 or less, or an animation the owner lacks.
    int32_t JoltTrigger(CSo *psoOwner, uint64_t anidJolt, int32_t grfjoltp, float ualpha, float dtFadeIn,
                        float dtFadeOut);
};
