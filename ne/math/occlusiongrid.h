#pragma once

#include "ne/math/vec.h"

struct SAabb;
struct SXform;

// A coarse depth grid seen from the main camera: each cell holds the farthest view depth at
// which it is still covered by occluders (a larger value is farther). Readers may run on any
// thread at once; the owner replaces the grid only between frames.
struct SOcclusionGrid
{
    // Row by row, in groups of four consecutive columns; each row holds at least nMaxX + 1
    // cells padded to a whole group.
    SVec4 *pCells;
    int nMaxX;       // largest column index
    int nMaxY;       // largest row index
    int nRowStride4; // groups of four cells from one row to the next
    // A point p maps to (p - vEye, w = 1) x aProj as a row vector: x / w and y / w are column
    // and row in cell units, w is the view depth.
    SVec4 aProj[4];
    SVec4 vEye;
};

// The inclusive cell rectangle the box placed by xf covers, and its nearest view depth.
void Grid2DProjectBox(const SAabb &box, const SXform &xf, const SOcclusionGrid &grid, int *px0, int *px1,
                      int *py0, int *py1, float *pDepth);
// True when the box may be visible: no grid or no cells, a corner at or behind the eye plane,
// or a covered cell whose stored depth is greater than the box's nearest depth.
bool Grid2DSampleBox(const SAabb &box, const SXform &xf, const SOcclusionGrid *pgrid);
// True when at least the given fraction (at least one cell) of the covered cells see the box in
// front; false without a grid.
bool Grid2DSampleBoxFraction(float fraction, const SAabb &box, const SXform &xf, const SOcclusionGrid *pgrid);
// The counting loop of the fractional test; stops as soon as the answer is certain.
bool Grid2DCountCellsInFront(const SVec4 *pCells, int nRowStride4, int x0, int x1, int y0, int y1,
                             float depth, int cNeeded);
// A world-space box tested in the frame of xf against the given grid: the box's centre and half extents are
// carried into that frame and the enclosing local box is tested.
bool Grid2DSampleWorldBox(const SAabb &boxWorld, const SXform &xf, const SOcclusionGrid *pgrid);
// The cell rectangle {x0, y0, x1, y1} (upper ends exclusive) and the depth range of an occluder.
void Grid2DProjectOccluder(const SAabb &box, const SXform &xf, const SVec4 *aProj /* [4] */,
                           const SVec4 &vEye, int nMaxX, int nMaxY, int *aRect /* [4] */, float *pNearDepth,
                           float *pFarDepth);
