#pragma once

#include "ne/object/sodata.h"

#include <cstdint>

constexpr int32_t kcidStepData = 724;
constexpr int32_t kcidStepDataLast = 727;
constexpr int32_t kcidStepSwapData = 727;

// The definition of characters. It sits below the posed-object definition, which adds no field
// to the solid object's, so it builds on that directly. Its constructor sets its bone and shape
// indices to -1; its lists start empty.
struct SStepData : SSoData
{
    // Unload hook of the family, after the solid-object definition's: drops the table of
    // animation references kept for the definition.
    static void Deactivate(SLoadable *pload);

    int32_t m_iGripBone = -1;
    int32_t m_iGripBone2 = -1;
    int32_t m_iBodyShape = -1;
};

// A step-swap definition: a character model that swap requests put on objects while it is
// loaded. Its swap id is its name.
struct SStepSwapData : SStepData
{
    // Load hook, after the solid-object definition's: enters the definition in the swap
    // registry under its swap id.
    static void Activate(SLoadable *pload);
    // Unload hook, after the step definition's: reverts the objects using the definition and
    // takes it out of the registry.
    static void Deactivate(SLoadable *pload);
};
