#include "ne/environ/terrain.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/math/bounds.h"

#include <cmath>

CTerrain *g_pterrain = nullptr;

namespace {

// A crossing counts only when the segment moves toward it by more than this.
constexpr float kflStepMin = 1e-4f;
constexpr float kflNone = 3.4028235e38f;
// Vertex raise by surface class (the low two bits of a material byte).
constexpr float kaflClassRaise[4] = {119.0f, 23.8f, 0.0f, 0.0f};

void DecodeCellId(int32_t id, int32_t &x, int32_t &y, int32_t &bit)
{
    x = int32_t((uint32_t(id) >> 1) & 0x7fff) - 16384;
    y = id >> 16;
    bit = id & 1;
}

} // namespace

void TerrainCellOf(const SVec4 &p, int32_t &x, int32_t &y, int32_t &bit)
{
    x = int32_t(std::floor(p.x / kflTerrainCell));
    y = int32_t(std::floor(p.y / kflTerrainCell));
    bit = (p.x - float(x) * kflTerrainCell) < (p.y - float(y) * kflTerrainCell) ? 1 : 0;
}

bool CTerrain::SetRootSamples(const STerrainSamples *psamples)
{
    m_psamples = nullptr;
    m_rcLevel0 = {0, 0, 0, 0};
    if (!psamples)
        return true;
    if (psamples->cx < 2 || psamples->cy < 2 || !psamples->aflHeight || psamples->cx > 32768 ||
        psamples->cy > 32768) {
        qv::LogChannel("Terrain", "CTerrain::SetRootSamples: %d x %d samples make no cell; not resident\n",
                       psamples->cx, psamples->cy);
        return false;
    }
    m_psamples = psamples;
    m_rcLevel0 = {psamples->xMin, psamples->yMin, psamples->xMin + psamples->cx,
                  psamples->yMin + psamples->cy};
    return true;
}

int32_t CTerrain::PackCellId(int32_t x, int32_t y, int32_t bit) const
{
    if (!m_psamples || x < m_rcLevel0.xMin || x >= m_rcLevel0.xMax - 1 || y < m_rcLevel0.yMin ||
        y >= m_rcLevel0.yMax - 1)
        return -1;
    return int32_t((uint32_t(2 * x - 32768) & 0xfffe) | (uint32_t(y) << 16) | uint32_t(bit & 1));
}

int32_t CTerrain::CellIdAt(const SVec4 &p) const
{
    int32_t x, y, bit;
    TerrainCellOf(p, x, y, bit);
    return PackCellId(x, y, bit);
}

int CTerrain::SampleIndex(int32_t x, int32_t y) const
{
    return (y - m_psamples->yMin) * m_psamples->cx + (x - m_psamples->xMin);
}

SVec4 CTerrain::Corner(int32_t x, int32_t y, uint32_t grfQuery) const
{
    const int i = SampleIndex(x, y);
    float z = m_psamples->aflHeight[i];
    if ((grfQuery & kfTerrainSurfaceClass) && m_psamples->abMaterial)
        z += kaflClassRaise[m_psamples->abMaterial[i] & 3];
    return {float(x) * kflTerrainCell, float(y) * kflTerrainCell, z, 1.0f};
}

bool CTerrain::GetTriangle(int32_t id, SVec4 &p0, SVec4 &p1, SVec4 &p2, uint32_t grfQuery) const
{
    if (id == -1 || !m_psamples)
        return false;
    int32_t x, y, bit;
    DecodeCellId(id, x, y, bit);
    if (PackCellId(x, y, bit) != id)
        return false;
    p0 = Corner(x, y, grfQuery);
    if (bit) { // upper-left
        p1 = Corner(x + 1, y + 1, grfQuery);
        p2 = Corner(x, y + 1, grfQuery);
    } else {
        p1 = Corner(x + 1, y, grfQuery);
        p2 = Corner(x + 1, y + 1, grfQuery);
    }
    return true;
}

float CTerrain::SampleHeight(int32_t id, const SVec4 &p, uint32_t grfQuery) const
{
    SVec4 p0, p1, p2;
    if (!GetTriangle(id, p0, p1, p2, grfQuery))
        return 0.0f;
    float dzdy, dzdx;
    if (id & 1) {
        dzdy = (p2.z - p0.z) * RecipEst(p2.y - p0.y);
        dzdx = (p1.z - p2.z) * RecipEst(p1.x - p2.x);
    } else {
        dzdy = (p2.z - p1.z) * RecipEst(p2.y - p1.y);
        dzdx = (p1.z - p0.z) * RecipEst(p1.x - p0.x);
    }
    return p0.z + (p.y - p0.y) * dzdy + (p.x - p0.x) * dzdx;
}

SVec4 CTerrain::GetSurfaceOffset(const SVec4 &p) const
{
    const int32_t id = CellIdAt(p);
    if (id == -1)
        return g_vecZero;
    return VecSplat(SampleHeight(id, p, kfTerrainSurfaceClass) - p.z);
}

bool CTerrain::FIsUnderground(const SVec4 &p) const
{
    const int32_t id = CellIdAt(p);
    return id != -1 && SampleHeight(id, p, kfTerrainSurfaceClass) > p.z;
}

SVec4 CTerrain::GetTrianglePlane(int32_t id, uint32_t grfQuery) const
{
    SVec4 p0, p1, p2;
    if (!GetTriangle(id, p0, p1, p2, grfQuery))
        return g_vecZero;
    const SVec4 n = Normalize(Cross(p1 - p0, p2 - p0), g_vecZAxis);
    return WithW(n, Dot3(n, p0));
}

int32_t CTerrain::FindSegmentEntry(const SVec4 &start, const SVec4 &end, float &t) const
{
    const int32_t idStart = CellIdAt(start);
    if (idStart != -1) {
        t = 0.0f;
        return idStart;
    }
    if (!m_psamples)
        return -1;
    const SAabb box = {
        {float(m_rcLevel0.xMin) * kflTerrainCell, float(m_rcLevel0.yMin) * kflTerrainCell, 0, 0},
        {float(m_rcLevel0.xMax - 1) * kflTerrainCell, float(m_rcLevel0.yMax - 1) * kflTerrainCell, 0, 0}};
    SVec4 u;
    if (!SAabb::FSegmentOverlapsXY(box, start, end, &u))
        return -1;
    t = u.x;
    const SVec4 p = start + (end - start) * t;
    int32_t x = int32_t(std::floor(p.x / kflTerrainCell));
    int32_t y = int32_t(std::floor(p.y / kflTerrainCell));
    x = x < m_rcLevel0.xMin ? m_rcLevel0.xMin : x > m_rcLevel0.xMax - 2 ? m_rcLevel0.xMax - 2 : x;
    y = y < m_rcLevel0.yMin ? m_rcLevel0.yMin : y > m_rcLevel0.yMax - 2 ? m_rcLevel0.yMax - 2 : y;
    const int32_t bit = (p.x - float(x) * kflTerrainCell) < (p.y - float(y) * kflTerrainCell) ? 1 : 0;
    return PackCellId(x, y, bit);
}

int32_t CTerrain::StepSegment(int32_t id, const SVec4 &start, const SVec4 &end, float &t, SVec4 &plane,
                              uint32_t grfQuery) const
{
    t = kflNone;
    SVec4 p0, p1, p2;
    if (!GetTriangle(id, p0, p1, p2, grfQuery)) {
        plane = g_vecZero;
        return -1;
    }
    const SVec4 n = Normalize(Cross(p1 - p0, p2 - p0), g_vecZAxis);
    plane = WithW(n, Dot3(n, p0));

    int32_t x, y, bit;
    DecodeCellId(id, x, y, bit);
    const SVec4 d = end - start;
    int32_t xNext = x, yNext = y, bitNext = bit;
    auto consider = [&](float tCandidate, int32_t xc, int32_t yc, int32_t bitc, bool fFirst) {
        if (fFirst || tCandidate < t) {
            t = tCandidate;
            xNext = xc;
            yNext = yc;
            bitNext = bitc;
        }
    };
    bool fAny = false;
    if (bit) { // upper-left: the diagonal, the top edge, the left edge
        if (d.x - d.y > kflStepMin) {
            consider((p0.x - p0.y - start.x + start.y) / (d.x - d.y), x, y, 0, !fAny);
            fAny = true;
        }
        if (d.y > kflStepMin) {
            consider((p1.y - start.y) / d.y, x, y + 1, 0, !fAny);
            fAny = true;
        }
        if (d.x < -kflStepMin) {
            consider((start.x - p2.x) / -d.x, x - 1, y, 0, !fAny);
            fAny = true;
        }
    } else { // lower-right: the bottom edge, the right edge, the diagonal
        if (d.y < -kflStepMin) {
            consider((start.y - p0.y) / -d.y, x, y - 1, 1, !fAny);
            fAny = true;
        }
        if (d.x > kflStepMin) {
            consider((p1.x - start.x) / d.x, x + 1, y, 1, !fAny);
            fAny = true;
        }
        if (d.y - d.x > kflStepMin) {
            consider((p2.y - p2.x - start.y + start.x) / (d.y - d.x), x, y, 1, !fAny);
            fAny = true;
        }
    }
    if (!fAny)
        return -1;
    return PackCellId(xNext, yNext, bitNext);
}

int32_t CTerrain::GetSurfaceMaterial(int32_t id, const SVec4 &) const
{
    // No material clipmap is kept yet, so the tile's material bytes decide.
    if (id == -1 || !m_psamples || !m_psamples->abMaterial)
        return 0;
    int32_t x, y, bit;
    DecodeCellId(id, x, y, bit);
    if (PackCellId(x, y, bit) != id)
        return 0;
    const uint8_t *ab = m_psamples->abMaterial;
    uint8_t b = ab[SampleIndex(x, y)];
    b = ab[SampleIndex(x, y + 1)] > b ? ab[SampleIndex(x, y + 1)] : b;
    b = ab[SampleIndex(x + 1, y + 1)] > b ? ab[SampleIndex(x + 1, y + 1)] : b;
    const int m = b >> 2;
    if (m >= m_psamples->cTerrainMaterial || !m_psamples->aiSurfaceMaterial)
        return 0;
    return m_psamples->aiSurfaceMaterial[m];
}
