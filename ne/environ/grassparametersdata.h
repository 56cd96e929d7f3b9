#pragma once

#include "ne/object/lodata.h"

#include <cstdint>

class CTextureView;
struct STexmanMaterialTexture;

constexpr int32_t kcidGrassParametersData = 1151;
// Grass types are numbered 257 to 304 where terrain part groups name them.
constexpr int kiGrassTypeFirst = 257;
constexpr int kcGrassType = 48;

// A grass type's parameters (data class 1151): its material set and four texture slots.
// Main thread.
struct SGrassParametersData : SLoData
{
    static constexpr int s_cSlot = 4;
    uint16_t m_idSet = 0; // the material set while loaded, else 0
    STexmanMaterialTexture *m_amt = nullptr;
    int32_t m_cmt = 0;
    uint64_t m_akey[s_cSlot] = {~0ull, ~0ull, ~0ull, ~0ull}; // -1: none
    const CTextureView *m_apview[s_cSlot] = {};

    // Activate binds the textures as a material set; Deactivate (after the definition's own
    // reset) lets it go.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The grass type table: each type's loaded parameters by number (257 + index), null while
// none are loaded. Main thread.
extern SGrassParametersData *g_apgrassType[kcGrassType];
