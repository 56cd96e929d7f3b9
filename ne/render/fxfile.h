#pragma once

#include "ne/reflect/loadable.h"

#include <cstdint>

class CFx;

// An effect file (loadable class 705) as the shader pack lays it out, linked in place: the
// techniques of one effect, one effect object each, and which of them draws in each render
// pass. So far the members that the pass lookup reads; the rest of the record keeps its bytes.
struct SFxFile : SLoadable
{
    static constexpr int s_cPass = 30;
    static constexpr uint8_t s_ipassNone = 255;

    int32_t m_cidInstance = -1;
    uint8_t m_metak = 0;
    uint8_t m_abReserved29[3] = {};
    uint64_t m_hashName = ~0ull;
    uint8_t m_abReserved40[80] = {};
    uint8_t m_aifxForPass[s_cPass] = {}; // technique index by render pass; 255: none
    uint8_t m_abReserved150[18] = {};
    CFx **m_apfx = nullptr; // the techniques, made at link
    int32_t m_cfx = 0;

    // The effect object that draws in render pass ipass; null when the effect has none there
    // (and for a pass or a table entry outside the tables).
    CFx *PFxForPass(int ipass) const;
};
// The pass table lies at byte 120, the technique pointer at 168 and its count at 176.
static_assert(sizeof(SFxFile) == 184);
