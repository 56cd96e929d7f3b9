#include "ne/environ/terrain.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A flat field at height 5 over cells x, y in [-4, 4) with one material byte everywhere.
struct SField
{
    std::vector<float> aryHeight = std::vector<float>(81, 5.0f);
    std::vector<uint8_t> aryMaterial = std::vector<uint8_t>(81, 0);
    STerrainSamples samples = {-4, -4, 9, 9, nullptr, nullptr, nullptr, 0};
    CTerrain terrain;

    explicit SField(uint8_t bMaterial)
    {
        aryMaterial.assign(81, bMaterial);
        samples.aflHeight = aryHeight.data();
        samples.abMaterial = aryMaterial.data();
        EXPECT_TRUE(terrain.SetRootSamples(&samples));
    }
};

TEST(TerrainCells, IdsEncodeCellAndTriangle)
{
    SField field(2);
    const CTerrain &t = field.terrain;
    EXPECT_EQ(t.PackCellId(0, 0, 0), 32768);
    EXPECT_EQ(t.PackCellId(0, 0, 1), 32769);
    EXPECT_EQ(t.CellIdAt({10, 5, 0, 1}), 32768); // below the diagonal
    EXPECT_EQ(t.CellIdAt({5, 10, 0, 1}), 32769);
    EXPECT_EQ(t.CellIdAt({10, 10, 0, 1}), 32768); // on the diagonal: lower-right

    // Cell (-1, -1): x field 16383, high half -1.
    const int32_t id = t.PackCellId(-1, -1, 1);
    EXPECT_EQ((uint32_t(id) >> 1) & 0x7fff, 16383u);
    EXPECT_EQ(id >> 16, -1);
    EXPECT_EQ(t.CellIdAt({-1, -38, 0, 1}), t.PackCellId(-1, -1, 0));

    // Bounds: the last row and column of samples start no cell.
    EXPECT_EQ(t.PackCellId(3, 0, 0), t.CellIdAt({3 * kflTerrainCell + 1, 1, 0, 1}));
    EXPECT_EQ(t.PackCellId(4, 0, 0), -1);
    EXPECT_EQ(t.CellIdAt({-200, 0, 0, 1}), -1);
    CTerrain empty;
    EXPECT_EQ(empty.CellIdAt({1, 1, 0, 1}), -1);
    EXPECT_EQ(empty.GetSurfaceOffset({1, 1, 0, 1}).x, 0.0f);
    EXPECT_FALSE(empty.FIsUnderground({1, 1, -100, 1}));
}

TEST(TerrainCells, SurfaceClassRaisesVerticesWhenAsked)
{
    for (const auto &c : {std::pair<uint8_t, float>{0, 119.0f}, {1, 23.8f}, {2, 0.0f}, {3, 0.0f}}) {
        SField field(c.first);
        const int32_t id = field.terrain.CellIdAt({10, 5, 0, 1});
        EXPECT_NEAR(field.terrain.SampleHeight(id, {10, 5, 0, 1}, 0), 5.0f, 1e-4f);
        EXPECT_NEAR(field.terrain.SampleHeight(id, {10, 5, 0, 1}, kfTerrainSurfaceClass), 5.0f + c.second,
                    1e-3f);
        EXPECT_NEAR(field.terrain.GetSurfaceOffset({10, 5, 1, 1}).x, 4.0f + c.second, 1e-3f);
        EXPECT_TRUE(field.terrain.FIsUnderground({10, 5, 4.9f, 1}));
    }
}

TEST(TerrainCells, SlopedTrianglesHaveUpwardPlanesAndInterpolatedHeights)
{
    SField field(2);
    for (int iy = 0; iy < 9; ++iy)
        for (int ix = 0; ix < 9; ++ix)
            field.aryHeight[size_t(iy * 9 + ix)] = float(ix) * 2.0f + float(iy) * 3.0f;
    for (const SVec4 &p : {SVec4{10, 5, 0, 1}, SVec4{5, 30, 0, 1}, SVec4{-70, -20, 0, 1}}) {
        const int32_t id = field.terrain.CellIdAt(p);
        const float hExpected = (p.x / kflTerrainCell + 4) * 2.0f + (p.y / kflTerrainCell + 4) * 3.0f;
        EXPECT_NEAR(field.terrain.SampleHeight(id, p, 0), hExpected, 1e-3f);
        const SVec4 plane = field.terrain.GetTrianglePlane(id, 0);
        EXPECT_GT(plane.z, 0.0f);
        EXPECT_NEAR(plane.x * p.x + plane.y * p.y + plane.z * hExpected, plane.w, 1e-2f);
    }
}

TEST(TerrainSegments, StepsCrossEdgesIntoTheNeighbouringTriangles)
{
    SField field(2);
    const CTerrain &t = field.terrain;
    float u;
    SVec4 plane;
    // Along +x through a lower-right triangle: out through the right edge into the upper-left
    // triangle of the next cell.
    const SVec4 s = {1, 0.5f, 0, 1}, e = {101, 0.5f, 0, 1};
    const int32_t idNext = t.StepSegment(t.PackCellId(0, 0, 0), s, e, u, plane, 0);
    EXPECT_EQ(idNext, t.PackCellId(1, 0, 1));
    EXPECT_NEAR(u, (kflTerrainCell - 1) / 100.0f, 1e-5f);
    EXPECT_NEAR(plane.z, 1.0f, 1e-6f);
    // From the upper-left triangle across the diagonal, back into lower-right of the same cell.
    EXPECT_EQ(t.StepSegment(t.PackCellId(1, 0, 1), s, e, u, plane, 0), t.PackCellId(1, 0, 0));
    // At the edge of the field the walk ends.
    EXPECT_EQ(t.StepSegment(t.PackCellId(3, 0, 0), s, e, u, plane, 0), -1);

    // Entry from outside: clamped into the field with its fraction.
    const int32_t idEntry = t.FindSegmentEntry({-300, 10, 0, 1}, {0, 10, 0, 1}, u);
    EXPECT_EQ(idEntry, t.PackCellId(-4, 0, 1)); // on the left edge, above the diagonal
    EXPECT_NEAR(u, (300 - 4 * kflTerrainCell) / 300.0f, 1e-5f);
    // Parallel to the field, outside it: nothing.
    EXPECT_EQ(t.FindSegmentEntry({-300, 500, 0, 1}, {300, 500, 0, 1}, u), -1);
    EXPECT_EQ(t.FindSegmentEntry({10, 5, 0, 1}, {300, 5, 0, 1}, u), t.PackCellId(0, 0, 0));
    EXPECT_EQ(u, 0.0f);
}

TEST(TerrainCells, SurfaceMaterialIsTheLargestNearbyTerrainMaterial)
{
    SField field(2);
    const std::vector<int16_t> arySurface = {0, 11, 12, 13};
    field.samples.aiSurfaceMaterial = arySurface.data();
    field.samples.cTerrainMaterial = 4;
    field.aryMaterial[size_t(4 * 9 + 4)] = 1 << 2;       // sample (0, 0)
    field.aryMaterial[size_t(5 * 9 + 5)] = (3 << 2) | 1; // sample (1, 1)
    const CTerrain &t = field.terrain;
    EXPECT_EQ(t.GetSurfaceMaterial(t.PackCellId(0, 0, 0), {10, 5, 0, 1}), 13);
    EXPECT_EQ(t.GetSurfaceMaterial(t.PackCellId(-1, -1, 0), {-10, -5, 0, 1}), 11);
    EXPECT_EQ(t.GetSurfaceMaterial(-1, {0, 0, 0, 1}), 0);
    field.aryMaterial.assign(81, uint8_t(9 << 2)); // past the table
    EXPECT_EQ(t.GetSurfaceMaterial(t.PackCellId(0, 0, 0), {10, 5, 0, 1}), 0);
}

TEST(TerrainCells, TooFewSamplesAreNotMadeResident)
{
    CTerrain terrain;
    const float afl[2] = {0, 0};
    const STerrainSamples samples = {0, 0, 1, 2, afl, nullptr, nullptr, 0};
    EXPECT_FALSE(terrain.SetRootSamples(&samples));
    EXPECT_FALSE(terrain.FRootResident());
    EXPECT_EQ(terrain.CellIdAt({1, 1, 0, 1}), -1);
}

} // namespace
