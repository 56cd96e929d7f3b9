#pragma once

#include "ne/object/so.h"
#include "ne/object/xodata.h"
#include "ne/render/globset.h"

#include <cstdint>

// Light objects and the constants derived from them. Main thread.

constexpr int32_t kcidLight = 147;
constexpr int32_t kcidLightData = 857;

// The definition of a light. So far the words a light made at run time fills: its local word
// (0 for a light of the world itself), the enabling word and three parameters whose meaning
// belongs to the light passes.
struct SLightData : SXoSolveData
{
    int32_t m_nLocal = 0;
    int32_t m_nEnable = 0;
    int32_t m_nFlags = 0;
    float m_aflParam[3] = {};
    SGlobSetDef m_globsetdef; // its visual and light item, constructed empty

    // The load hook: activates the model.
    static void Activate(SLoadable *pload);
};

// A placed light. So far its class and definition; the light manager collects none yet.
class CLight : public CXoSolve
{
public:
    QM_CLASS_IDENTITY(kcidLight)
    const SLightData *PLightData() const;
};

// Per frame.
void UpdateFresnelStrengthRemap();
