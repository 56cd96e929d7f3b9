#include "ne/environ/terrainpatchmesh.h"

#include "ne/gfx/gpudevice.h"
#include "ne/math/scalar.h"
#include "ne/render/texformat.h"

#include <vector>

namespace {

// Buffers 0 to 8 by the edges they stitch: none, each edge alone, then adjacent pairs.
constexpr uint32_t kagrfVariant[STerrainPatchMesh::s_cIndexBuffer] = {
    0,
    kgrfStitchMaxY,
    kgrfStitchMaxX,
    kgrfStitchMinY,
    kgrfStitchMinX,
    kgrfStitchMaxY | kgrfStitchMaxX,
    kgrfStitchMaxX | kgrfStitchMinY,
    kgrfStitchMinY | kgrfStitchMinX,
    kgrfStitchMaxY | kgrfStitchMinX,
};

void ReleaseRange(SGpuRange &range)
{
    if (range.m_idBuffer >= 0)
        g_device.ReleaseBufferById(range.m_idBuffer);
    range = SGpuRange();
}

} // namespace

uint32_t StitchMask(bool fTop, bool fRight, bool fBottom, bool fLeft)
{
    return (fTop ? kgrfStitchMaxY : 0) | (fRight ? kgrfStitchMaxX : 0) | (fBottom ? kgrfStitchMinY : 0) |
           (fLeft ? kgrfStitchMinX : 0);
}

uint32_t BuildStitchedIndices(int32_t cAcross, int32_t cDown, uint32_t grfStitch, uint16_t *ai)
{
    const int32_t cRow = cAcross + 1;
    const int32_t cBlockX = cAcross / 2;
    const int32_t cBlockY = cDown / 2;
    uint32_t c = 0;
    const auto tri = [&](int32_t a, int32_t b, int32_t d) {
        ai[c++] = uint16_t(a);
        ai[c++] = uint16_t(b);
        ai[c++] = uint16_t(d);
    };
    for (int32_t by = 0; by < cBlockY; ++by) {
        for (int32_t bx = 0; bx < cBlockX; ++bx) {
            const int32_t tl = 2 * bx + 2 * by * cRow;
            const int32_t tm = tl + 1, tr = tl + 2;
            const int32_t ml = tl + cRow, mc = ml + 1, mr = ml + 2;
            const int32_t bl = ml + cRow, bm = bl + 1, br = bl + 2;
            if ((grfStitch & kgrfStitchMaxY) && by == 0) {
                tri(tr, tl, mc);
            } else {
                tri(tm, tl, mc);
                tri(tm, mc, tr);
            }
            if ((grfStitch & kgrfStitchMaxX) && bx == cBlockX - 1) {
                tri(tr, mc, br);
            } else {
                tri(tr, mc, mr);
                tri(mr, mc, br);
            }
            if ((grfStitch & kgrfStitchMinY) && by == cBlockY - 1) {
                tri(mc, bl, br);
            } else {
                tri(mc, bl, bm);
                tri(mc, bm, br);
            }
            if ((grfStitch & kgrfStitchMinX) && bx == 0) {
                tri(tl, bl, mc);
            } else {
                tri(tl, ml, mc);
                tri(mc, ml, bl);
            }
        }
    }
    return c;
}

STerrainPatchMesh::STerrainPatchMesh(const SVec4 &posMin, const SVec4 &posMax, int32_t cAcross, int32_t cDown)
    : m_posMin(posMin), m_posMax(posMax), m_cAcross(cAcross), m_cDown(cDown)
{
    for (int32_t &i : m_aiStitch)
        i = -1;
}

void STerrainPatchMesh::Build()
{
    Release();
    // 16-bit indices reach 65,536 vertices; a grid beyond that, or an odd one, gets no buffers.
    if (m_cAcross <= 0 || m_cDown <= 0 || (m_cAcross | m_cDown) & 1 ||
        int64_t(m_cAcross + 1) * (m_cDown + 1) > 65536)
        return;
    std::vector<uint16_t> aVertex(size_t(m_cAcross + 1) * size_t(m_cDown + 1) * 2);
    size_t i = 0;
    for (int32_t j = 0; j <= m_cDown; ++j) {
        for (int32_t k = 0; k <= m_cAcross; ++k) {
            const float x = m_posMin.x + float(k) / float(m_cAcross) * (m_posMax.x - m_posMin.x);
            const float y = m_posMin.y + (1.0f - float(j) / float(m_cDown)) * (m_posMax.y - m_posMin.y);
            HalfFromFloat(aVertex[i++], x);
            HalfFromFloat(aVertex[i++], y);
        }
    }
    m_vb.CreateVertexBuffer(aVertex.data(), MakeTexFormat(kTexLayoutR16G16, kTexClassFloat), 4,
                            uint32_t((m_cAcross + 1) * (m_cDown + 1)));
    for (int ibuf = 0; ibuf < s_cIndexBuffer; ++ibuf) {
        const uint32_t grf = kagrfVariant[ibuf];
        BuildIndexVariant(ibuf, grf & kgrfStitchMaxY, grf & kgrfStitchMaxX, grf & kgrfStitchMinY,
                          grf & kgrfStitchMinX);
    }
}

void STerrainPatchMesh::BuildIndexVariant(int ibuf, bool fTop, bool fRight, bool fBottom, bool fLeft)
{
    if (ibuf < 0 || ibuf >= s_cIndexBuffer || m_cAcross <= 0 || m_cDown <= 0)
        return;
    const uint32_t grf = StitchMask(fTop, fRight, fBottom, fLeft);
    std::vector<uint16_t> ai(size_t(m_cAcross / 2) * size_t(m_cDown / 2) * 24);
    const uint32_t c = BuildStitchedIndices(m_cAcross, m_cDown, grf, ai.data());
    ReleaseRange(m_aib[ibuf]);
    m_aib[ibuf].CreateIndexBuffer(ai.data(), 2, c);
    m_aiStitch[grf] = ibuf;
}

void STerrainPatchMesh::Release()
{
    ReleaseRange(m_vb);
    for (SGpuRange &range : m_aib)
        ReleaseRange(range);
}

const SGpuRange *PIndexBufferForMask(const STerrainPatchMesh *pmesh, uint32_t grfStitch)
{
    const int32_t ibuf = pmesh->m_aiStitch[grfStitch & 15];
    return &pmesh->m_aib[ibuf >= 0 ? ibuf : 0];
}
