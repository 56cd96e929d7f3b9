#pragma once

#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

constexpr int32_t kcidIblProbeData = 1122;

// The definition of an image-based-lighting probe: its render-parameter rows, the name hash of
// its cube map and the bias added to the exposure its cube gives.
struct SIblProbeData : SLoData
{
    SDataList<uint8_t> m_arowRenderParam; // read by the probe object
    uint64_t m_hashCube = ~0ull;          // -1 none
    float m_dExposureBias = 0;

    // Link callback (PostLoad): asks the texture and mesh manager for the cube on behalf of the
    // definition's pack, unless it names none.
    static void RequestCube(SLoadable *pload);
};
