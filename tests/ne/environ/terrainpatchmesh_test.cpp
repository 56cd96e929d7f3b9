#include "ne/environ/terrainpatchmesh.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"
#include "ne/math/scalar.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

std::vector<uint16_t> IndicesOf(const SGpuRange &range)
{
    CGpuResource *pres = g_device.PBufferById(range.m_idBuffer);
    if (!pres || !pres->PbContents())
        return {};
    std::vector<uint16_t> ai(range.CountOrSize());
    std::memcpy(ai.data(), pres->PbContents(), ai.size() * 2);
    return ai;
}

struct SMesh : STerrainPatchMesh
{
    SMesh() : STerrainPatchMesh({0, 0, 0, 0}, {1, 1, 1, 1}, 64, 64) {}
    ~SMesh() { Release(); }
};

} // namespace

TEST(TerrainPatchMesh, VariantsStitchOnlyTheirEdges)
{
    struct SCase
    {
        int ibuf;
        uint32_t grf;
        int cTriangleLess; // triangles fewer than the full grid
    };
    // 32 blocks along an edge; a corner block on two stitched edges loses two.
    const SCase acase[] = {
        {0, 0, 0},       {1, kgrfStitchMaxY, 32}, {2, kgrfStitchMaxX, 32}, {3, kgrfStitchMinY, 32},
        {4, kgrfStitchMinX, 32}, {5, 3, 64},      {6, 6, 64},              {7, 12, 64},
        {8, 9, 64},
    };
    SMesh mesh;
    mesh.Build();
    ASSERT_GE(mesh.m_vb.m_idBuffer, 0);
    EXPECT_EQ(mesh.m_vb.CountOrSize(), 65u * 65u);
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.ibuf);
        EXPECT_EQ(mesh.m_aiStitch[c.grf], c.ibuf);
        EXPECT_EQ(PIndexBufferForMask(&mesh, c.grf), &mesh.m_aib[c.ibuf]);
        const std::vector<uint16_t> ai = IndicesOf(mesh.m_aib[c.ibuf]);
        ASSERT_EQ(ai.size(), size_t(24576 - 3 * c.cTriangleLess));
        // A stitched edge uses no odd vertex along it, so it meets a coarser neighbour exactly.
        for (uint16_t i : ai) {
            const int row = i / 65, col = i % 65;
            const bool fOdd = (c.grf & kgrfStitchMaxY && row == 0 && col % 2) ||
                              (c.grf & kgrfStitchMinY && row == 64 && col % 2) ||
                              (c.grf & kgrfStitchMaxX && col == 64 && row % 2) ||
                              (c.grf & kgrfStitchMinX && col == 0 && row % 2);
            EXPECT_FALSE(fOdd) << i;
        }
    }
    // Masks without a variant (opposite edges, three or four edges) draw the full grid.
    for (uint32_t grf : {5u, 10u, 7u, 15u})
        EXPECT_EQ(PIndexBufferForMask(&mesh, grf), &mesh.m_aib[0]) << grf;
}

TEST(TerrainPatchMesh, BlockFansAroundItsCentre)
{
    // A 2 x 2 grid is one block: vertices 0..8, centre 4.
    uint16_t ai[24];
    ASSERT_EQ(BuildStitchedIndices(2, 2, 0, ai), 24u);
    const uint16_t aiFull[24] = {1, 0, 4, 1, 4, 2, 2, 4, 5, 5, 4, 8, 4, 6, 7, 4, 7, 8, 0, 3, 4, 4, 3, 6};
    EXPECT_EQ(std::vector<uint16_t>(ai, ai + 24), std::vector<uint16_t>(aiFull, aiFull + 24));
    // Max y and max x stitched: the corner block has 6 triangles.
    ASSERT_EQ(BuildStitchedIndices(2, 2, 3, ai), 18u);
    const uint16_t aiCorner[18] = {2, 0, 4, 2, 4, 8, 4, 6, 7, 4, 7, 8, 0, 3, 4, 4, 3, 6};
    EXPECT_EQ(std::vector<uint16_t>(ai, ai + 18), std::vector<uint16_t>(aiCorner, aiCorner + 18));
}

TEST(TerrainPatchMesh, VerticesRunFromTheMaxYEdge)
{
    STerrainPatchMesh mesh({10, 20, 0, 0}, {14, 28, 0, 0}, 4, 2);
    mesh.Build();
    CGpuResource *pres = g_device.PBufferById(mesh.m_vb.m_idBuffer);
    ASSERT_TRUE(pres && pres->PbContents());
    std::vector<uint16_t> ah(15 * 2);
    std::memcpy(ah.data(), pres->PbContents(), ah.size() * 2);
    const auto vertex = [&](int j, int k) {
        uint16_t hx = 0, hy = 0;
        HalfFromFloat(hx, 10.0f + float(k));
        HalfFromFloat(hy, 20.0f + (1.0f - float(j) / 2.0f) * 8.0f);
        return std::make_pair(hx, hy);
    };
    for (int j = 0; j <= 2; ++j)
        for (int k = 0; k <= 4; ++k)
            EXPECT_EQ(std::make_pair(ah[size_t(2 * (k + 5 * j))], ah[size_t(2 * (k + 5 * j) + 1)]), vertex(j, k));

    mesh.Release();
    EXPECT_EQ(mesh.m_vb.m_idBuffer, -1);
    EXPECT_EQ(g_device.PBufferById(mesh.m_aib[0].m_idBuffer), nullptr);
}
