#pragma once

#include "ne/math/bounds.h"

#include <cstdint>

// The clipmap's tiers by the terrain detail setting: 0 and 1 give tier 0 (9 levels), 2 gives
// tier 1 (12 levels), anything else no levels.
int32_t ClipmapTierOf(int32_t terrainDetail);
int32_t ClipmapLevelCount(int32_t tier);
// What a level stores: all six clipmap textures, the first two, the coverage level, the low
// level's water height.
constexpr int32_t kClipmapKindFull = 0;
constexpr int32_t kClipmapKindReduced = 1;
constexpr int32_t kClipmapKindCoverage = 2;
constexpr int32_t kClipmapKindLow = 12;
int32_t ClipmapLevelKind(int32_t tier, int32_t i);
int32_t ClipmapHeightLevel(int32_t tier);
int32_t ClipmapCoverageLevel(int32_t tier);
// World extent of level i; with the close-detail switch levels 0 to 2 are finer.
float ClipmapLevelExtent(int32_t tier, int32_t i, bool fCloseDetail);

// The close-detail switch: set from outside the terrain.
extern uint8_t g_fTerrainCloseDetail;

// A rectangle {x0, y0, x1, y1} in global texel units, x1 and y1 exclusive.
struct SClipmapRect
{
    int32_t x0, y0, x1, y1;
};

// One nested level of the clipmap: a square region of the global texel grid, stored toroidally,
// that follows the focus in 64-texel steps and queues the strips that come into view. Main
// thread; the draw jobs read it while the frame records.
struct SClipmapLevel
{
    static constexpr int s_cPendingMax = 6;
    static constexpr int32_t s_cStep = 64;

    // Moves the region towards the focus (world x, y); a dirty level queues its whole region.
    void MoveTo(float x, float y);
    // Queues a rectangle cut at the wrap boundaries into one to four pieces.
    void AddDirtyRect(const SClipmapRect &rc);
    // The region in world units (x and y; z and w 0).
    void GetWorldRect(SAabb *paabb) const;

    int32_t kind = kClipmapKindFull;
    int32_t slot = -1; // array slice in T2 to T5, -1 for the other kinds
    int32_t size = 2048;
    float texel = 0.0f;       // world units per texel, as last applied
    float texelWanted = 0.0f; // applied on the next move
    SClipmapRect rc = {0, 0, 0, 0};
    SClipmapRect rcPrev = {0, 0, 0, 0};
    SClipmapRect arcPending[s_cPendingMax] = {};
    int32_t cPending = 0;
    int32_t iDrawItemFirst = -1;
    uint8_t fDirty = 0;
};
static_assert(sizeof(SClipmapLevel) == 160);
