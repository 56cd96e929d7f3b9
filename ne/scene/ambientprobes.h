#pragma once

#include "ne/reflect/loadable.h"

#include <cstdint>

constexpr int32_t kcidAmbientLightProbes = 709;
constexpr int32_t kcidSkyVisibilityProbes = 710;

// An array of a pack's memory image: pointer, count and padding (16 bytes).
template <class T> struct SProbeArray
{
    const T *p = nullptr;
    int32_t c = 0;
    int32_t nPad = 0;
};

// Baked ambient lighting of the probes of one place (data class 709), matched to the ambient
// light meshes by its key. Seven half4 per probe: the 27 values of RGB order-2 spherical
// harmonics and one unused. Loaded from packs as a memory image; main thread.
struct SAmbientLightProbes : SLoadable
{
    static constexpr uint32_t s_cbShProbe = 56;

    SProbeArray<uint8_t> m_aSh;      // 24: s_cbShProbe bytes per probe
    uint64_t m_aqwReserved40[2] = {}; // 40
    uint64_t m_hashKey = 0;          // 56
};

// Sky visibility of the probes of one place (data class 710) and the lights that relight them.
struct SSkyVisibilityProbes : SLoadable
{
    SProbeArray<float> m_aSkyVisSh;         // 24: nine floats per probe
    SProbeArray<uint8_t> m_aSkyVisColorSh;  // 40: seven half4 (56 bytes) per probe
    SProbeArray<uint32_t> m_aSkyVisWord;    // 56: one word per probe
    SProbeArray<uint64_t> m_aLightId;       // 72: count at 80
    uint64_t m_aqwReserved88[2] = {};       // 88
    uint64_t m_hashKey = 0;                 // 104
};
