#pragma once

#include "ne/core/str.h"
#include "ne/object/lodata.h"

#include <cstddef>
#include <cstdint>

class CTextureView;
struct STexmanMaterialTexture;

constexpr int32_t kcidTerrainData = 1074;

// A terrain material (208 bytes, an element of the terrain data's material array; pack data
// linked in place). The streaming manager binds it as a layer: its material set and eight
// texture slots.
struct STerrainLayer
{
    static constexpr int s_cSlot = 8;
    uint64_t m_hashName = 0; // HashName of the material
    uint32_t m_nReserved8 = 0;
    float m_flSoftness = 0.0f;
    float m_rSize = 0.0f; // 1 / size
    float m_flVoronoiSize = 0.0f;
    float m_flVoronoiEdge = 0.0f;
    float m_flVoronoiMaxRotate = 0.0f;
    int16_t m_idSurface = 0; // physics surface material
    uint8_t m_bReserved34 = 0;
    uint8_t m_bUpload = 0; // read by the material table upload of the patch draws
    uint16_t m_idSet = 0;  // the material set while registered, else 0
    uint16_t m_wReserved38 = 0;
    uint64_t m_akey[s_cSlot] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull}; // -1: none
    float m_aflHsv[3] = {};
    float m_rTriplanarSize = 0.0f;   // 1 / size, 0 when the size is not positive
    float m_flTriplanarSlope = 0.0f; // radians
    float m_flVoronoiSoftness = 0.0f;
    STexmanMaterialTexture *m_amt = nullptr; // one entry per slot
    int32_t m_cmt = 0;
    uint32_t m_nReserved140 = 0;
    const CTextureView *m_apview[s_cSlot] = {};
};
static_assert(sizeof(STerrainLayer) == 208);
static_assert(offsetof(STerrainLayer, m_idSurface) == 32);
static_assert(offsetof(STerrainLayer, m_idSet) == 36);
static_assert(offsetof(STerrainLayer, m_aflHsv) == 104);
static_assert(offsetof(STerrainLayer, m_flVoronoiSoftness) == 124);
static_assert(offsetof(STerrainLayer, m_apview) == 144);

// One tile of the terrain's quadtree (56 bytes, a file format).
struct STerrainNode
{
    int32_t x0 = 0; // first cell column
    int32_t y0 = 0;
    int32_t x1 = 0; // x0 + 512 x 2^level + 1
    int32_t y1 = 0;
    uint64_t hashPack = 0;         // HashName of the tile's pack
    const char *pszPack = nullptr; // fixed up when the data is linked
    uint32_t nReserved32 = 0;
    // Child nodes (-1 none): (low x, low y), (high x, low y), (high x, high y), (low x, high y).
    int32_t aiChild[4] = {-1, -1, -1, -1};
    uint32_t nReserved52 = 0;
};
static_assert(sizeof(STerrainNode) == 56);
static_assert(offsetof(STerrainNode, aiChild) == 36);

// The world's terrain definition (data class 1074): its materials, its tile tree and the
// height mapping. Main thread.
struct STerrainData : SLoData
{
    STerrainLayer *m_alayer = nullptr;
    int32_t m_cLayer = 0;
    STerrainNode *m_anode = nullptr;
    int32_t m_cNode = 0;
    CStr m_str; // not read by the terrain
    float m_flHeightScale = 0.0f;
    float m_flHeightOffset = 0.0f;
    float m_flDataParam = 0.0f; // handed to the patch constants and the grass pass

    // Activate hands the definition to the terrain and registers its materials for
    // streaming; Deactivate undoes both (the definition's own reset follows).
    static void OnLoaded(SLoadable *pload);
    static void OnUnload(SLoadable *pload);
};
