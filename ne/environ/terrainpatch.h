#pragma once

#include <cstdint>

struct STerrainNode;
struct STerrainNodeLoaded;

// One square patch of the terrain's per-frame quadtree, in sample rectangles of the finest grid
// (x1, y1 exclusive; neighbours overlap by one sample line). Leaves are drawn with the shared
// 64 x 64-cell mesh. Children: 0 (min x, min y), 1 (max x, min y), 2 (max x, max y), 3 (min x,
// max y). Coarser neighbours by edge: 0 max y, 1 max x, 2 min y, 3 min x; -1 none.
struct STerrainPatch
{
    const STerrainNode *pnode;      // the tile node whose data the patch samples
    const STerrainNodeLoaded *prec; // that node's loaded record
    int32_t x0, y0, x1, y1;
    int32_t aiChild[4];
    int32_t aiNeighbour[4];
    int32_t depth; // log2((width - 1) / 64): 0 for a 64-cell patch
    int32_t nReserved;

    bool FLeaf() const { return aiChild[0] < 0; }
};
static_assert(sizeof(STerrainPatch) == 72);
