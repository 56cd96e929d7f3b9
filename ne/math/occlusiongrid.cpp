#include "ne/math/occlusiongrid.h"

#include "ne/math/bounds.h"
#include "ne/math/xform.h"

#include <cfloat>

namespace {

// Row vector (v, w) times the four projection rows.
__m128 ProjectM(__m128 v, const SVec4 *aProj)
{
    __m128 r = _mm_mul_ps(Splat<0>(v), Load(aProj[0]));
    r = _mm_add_ps(r, _mm_mul_ps(Splat<1>(v), Load(aProj[1])));
    r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(v), Load(aProj[2])));
    return _mm_add_ps(r, _mm_mul_ps(Splat<3>(v), Load(aProj[3])));
}

// The eight corners of the placed box in clip space, x, y and z divided by w; the componentwise
// minimum and maximum over them (w undivided).
void ProjectCorners(const SAabb &box, const SXform &xf, const SVec4 *aProj, const SVec4 &vEye, __m128 *pmin,
                    __m128 *pmax)
{
    const __m128 zeroW = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 ax = ProjectM(_mm_and_ps(Load(xf.row[0]), zeroW), aProj);
    const __m128 ay = ProjectM(_mm_and_ps(Load(xf.row[1]), zeroW), aProj);
    const __m128 az = ProjectM(_mm_and_ps(Load(xf.row[2]), zeroW), aProj);
    __m128 origin = _mm_sub_ps(Load(xf.row[3]), Load(vEye));
    origin = _mm_or_ps(_mm_and_ps(origin, zeroW), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
    origin = ProjectM(origin, aProj);

    const __m128 half = RecipM(_mm_set1_ps(2.0f));
    const __m128 mn = Load(box.min), mx = Load(box.max);
    const __m128 c = _mm_mul_ps(_mm_add_ps(mn, mx), half);
    const __m128 h = _mm_mul_ps(_mm_sub_ps(mx, mn), half);

    __m128 base = _mm_add_ps(origin, _mm_mul_ps(Splat<0>(c), ax));
    base = _mm_add_ps(base, _mm_mul_ps(Splat<1>(c), ay));
    base = _mm_add_ps(base, _mm_mul_ps(Splat<2>(c), az));
    const __m128 ex = _mm_mul_ps(Splat<0>(h), ax);
    const __m128 ey = _mm_mul_ps(Splat<1>(h), ay);
    const __m128 ez = _mm_mul_ps(Splat<2>(h), az);

    const __m128 keepW = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    __m128 vmin = _mm_set1_ps(FLT_MAX), vmax = _mm_set1_ps(-FLT_MAX);
    for (int i = 0; i < 8; ++i) {
        __m128 p = _mm_add_ps(base, (i & 1) ? ex : _mm_sub_ps(_mm_setzero_ps(), ex));
        p = _mm_add_ps(p, (i & 2) ? ey : _mm_sub_ps(_mm_setzero_ps(), ey));
        p = _mm_add_ps(p, (i & 4) ? ez : _mm_sub_ps(_mm_setzero_ps(), ez));
        const __m128 divided = _mm_mul_ps(p, RecipM(Splat<3>(p)));
        p = SelectM(divided, p, keepW);
        vmin = _mm_min_ps(vmin, p);
        vmax = _mm_max_ps(vmax, p);
    }
    *pmin = vmin;
    *pmax = vmax;
}

// Truncated toward zero into [0, iMax]; clamping first keeps huge and NaN values defined.
int CellIndex(float v, int iMax)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_set_ss(v), _mm_setzero_ps()), _mm_set_ss(float(iMax)));
    return _mm_cvtt_ss2si(clamped);
}

// Lanes of group g whose columns lie within [x0, x1].
__m128 ColumnMask(int g, int x0, int x1)
{
    const __m128i col = _mm_add_epi32(_mm_set1_epi32(4 * g), _mm_set_epi32(3, 2, 1, 0));
    const __m128i below = _mm_cmplt_epi32(col, _mm_set1_epi32(x0));
    const __m128i above = _mm_cmpgt_epi32(col, _mm_set1_epi32(x1));
    return _mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(below, above), _mm_set1_epi32(-1)));
}

// The covered cells and the box's nearest depth; false when a corner is at or behind the eye
// plane, which counts as visible.
struct SCellRect
{
    int x0, x1, y0, y1;
    float depth;
};
bool FProjectInFront(const SAabb &box, const SXform &xf, const SOcclusionGrid &grid, SCellRect *prect)
{
    Grid2DProjectBox(box, xf, grid, &prect->x0, &prect->x1, &prect->y0, &prect->y1, &prect->depth);
    return prect->depth > 0.0f;
}

} // namespace

void Grid2DProjectBox(const SAabb &box, const SXform &xf, const SOcclusionGrid &grid, int *px0, int *px1,
                      int *py0, int *py1, float *pDepth)
{
    __m128 vmin, vmax;
    ProjectCorners(box, xf, grid.aProj, grid.vEye, &vmin, &vmax);
    const SVec4 mn = Store(vmin), mx = Store(vmax);
    *pDepth = mn.w;
    *px0 = CellIndex(mn.x, grid.nMaxX);
    *px1 = CellIndex(mx.x, grid.nMaxX);
    *py0 = CellIndex(mn.y, grid.nMaxY);
    *py1 = CellIndex(mx.y, grid.nMaxY);
}

bool Grid2DSampleBox(const SAabb &box, const SXform &xf, const SOcclusionGrid *pgrid)
{
    SCellRect rect;
    if (!pgrid || !pgrid->pCells || !FProjectInFront(box, xf, *pgrid, &rect))
        return true;
    // Visible as soon as one covered cell holds a farther occluder depth.
    return Grid2DCountCellsInFront(pgrid->pCells, pgrid->nRowStride4, rect.x0, rect.x1, rect.y0, rect.y1,
                                   rect.depth, 1);
}

bool Grid2DCountCellsInFront(const SVec4 *pCells, int nRowStride4, int x0, int x1, int y0, int y1,
                             float depth, int cNeeded)
{
    const __m128 vdepth = _mm_set1_ps(depth);
    const int g0 = x0 / 4, g1 = x1 / 4;
    const int cPerRow = x1 - x0 + 1;
    int cFront = 0;
    for (int y = y0; y <= y1; ++y) {
        const SVec4 *pRow = pCells + y * nRowStride4;
        __m128i vcount = _mm_setzero_si128();
        for (int g = g0; g <= g1; ++g) {
            const __m128 front = _mm_and_ps(_mm_cmpgt_ps(Load(pRow[g]), vdepth), ColumnMask(g, x0, x1));
            vcount = _mm_sub_epi32(vcount, _mm_castps_si128(front)); // a set lane is -1
        }
        alignas(16) int32_t acount[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(acount), vcount);
        cFront += acount[0] + acount[1] + acount[2] + acount[3];
        if (cFront >= cNeeded)
            return true;
        if (cFront + cPerRow * (y1 - y) < cNeeded)
            return false;
    }
    return false;
}

bool Grid2DSampleBoxFraction(float fraction, const SAabb &box, const SXform &xf, const SOcclusionGrid *pgrid)
{
    if (!pgrid || !pgrid->pCells)
        return false;
    SCellRect rect;
    if (!FProjectInFront(box, xf, *pgrid, &rect))
        return true;
    int cNeeded = int(float((rect.x1 - rect.x0 + 1) * (rect.y1 - rect.y0 + 1)) * fraction);
    if (cNeeded < 1)
        cNeeded = 1;
    return Grid2DCountCellsInFront(pgrid->pCells, pgrid->nRowStride4, rect.x0, rect.x1, rect.y0, rect.y1,
                                   rect.depth, cNeeded);
}

bool Grid2DSampleWorldBox(const SAabb &boxWorld, const SXform &xf, const SOcclusionGrid *pgrid)
{
    // The rows of the inverse transpose are the columns of the inverse rotation.
    SVec4 aRowIT[3];
    SXform::InverseTranspose3(aRowIT, xf);
    const SVec4 half = VecSplat(0.5f);
    const SVec4 centre = (boxWorld.min + boxWorld.max) * half - xf.row[3];
    const SVec4 extent = (boxWorld.max - boxWorld.min) * half;
    const SVec4 centreLocal = {Dot3(centre, aRowIT[0]), Dot3(centre, aRowIT[1]), Dot3(centre, aRowIT[2]),
                               1.0f};
    const SVec4 extentLocal = {Dot3(extent, VecAbs(aRowIT[0])), Dot3(extent, VecAbs(aRowIT[1])),
                               Dot3(extent, VecAbs(aRowIT[2])), 0.0f};
    const SAabb boxLocal = {centreLocal - extentLocal, centreLocal + extentLocal};
    return Grid2DSampleBox(boxLocal, xf, pgrid);
}

void Grid2DProjectOccluder(const SAabb &box, const SXform &xf, const SVec4 *aProj, const SVec4 &vEye,
                           int nMaxX, int nMaxY, int *aRect, float *pNearDepth, float *pFarDepth)
{
    __m128 vmin, vmax;
    ProjectCorners(box, xf, aProj, vEye, &vmin, &vmax);
    const SVec4 mn = Store(vmin), mx = Store(vmax);
    aRect[0] = CellIndex(mn.x, nMaxX);
    aRect[1] = CellIndex(mn.y, nMaxY);
    aRect[2] = CellIndex(mx.x, nMaxX) + 1;
    aRect[3] = CellIndex(mx.y, nMaxY) + 1;
    *pNearDepth = mn.w;
    *pFarDepth = mx.w;
}
