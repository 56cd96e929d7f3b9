#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/fx.h"

#include <cstdint>

constexpr int32_t kcidFxTerrain = 1295;

// The technique object of the effect "terrain": where its technique takes the puddle settings.
// A word of a parameter the technique lacks stays absent and its constant is not written.
class CFxTerrain : public CFx
{
public:
    static constexpr uint16_t s_wSamplerAbsent = 255;
    // Material parameters: 1 / PUDDLE_THRESHOLD, the linear PUDDLE_COLOR, PUDDLE_ALPHA,
    // PUDDLE_FRINGE and 1 / PUDDLE_FRINGE_THRESHOLD.
    static constexpr int s_cPuddleParam = 5;
    static const uint64_t s_ahashPuddleParam[s_cPuddleParam];
    static constexpr uint64_t s_hashSampler = 0x29c702a1e34cf737ull;

    QM_CLASS_IDENTITY(kcidFxTerrain)
    void ResolveParams() override;

    // The sampler's register in the low byte and the stages that use it in the high byte.
    uint16_t m_wSampler = s_wSamplerAbsent;
    int16_t m_aregPuddle[s_cPuddleParam] = {-1, -1, -1, -1, -1};
};
