#pragma once

#include <cstdint>

class CTextureView;
struct STexmanMaterialTexture;

// A terrain layer as the streaming manager binds it: its material set and eight texture slots.
struct STerrainLayer
{
    static constexpr int s_cSlot = 8;
    STexmanMaterialTexture *m_amt = nullptr; // one entry per slot
    int32_t m_cmt = 0;
    uint16_t m_idSet = 0;
    uint64_t m_akey[s_cSlot] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull}; // -1: none
    const CTextureView *m_apview[s_cSlot] = {};
};

// The terrain's loaded data: what its load hooks hand the streaming manager.
struct STerrainData
{
    STerrainLayer *m_alayer = nullptr;
    int32_t m_cLayer = 0;
};

// A grass type's parameters: its material set and four texture slots.
struct SGrassParametersData
{
    static constexpr int s_cSlot = 4;
    STexmanMaterialTexture *m_amt = nullptr;
    int32_t m_cmt = 0;
    uint16_t m_idSet = 0;
    uint64_t m_akey[s_cSlot] = {~0ull, ~0ull, ~0ull, ~0ull};
    const CTextureView *m_apview[s_cSlot] = {};
    void *m_pvSlot = nullptr; // the grass type table's slot reference
    int16_t m_iSlot = -1;
};
