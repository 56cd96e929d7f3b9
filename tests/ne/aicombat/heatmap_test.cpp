#include "ne/aicombat/heatmap.h"

#include <gtest/gtest.h>

namespace {

// A counted map over the box, let go at the end of the scope.
struct SMap
{
    SMap(const SAabb &box, float cellSize, int32_t heat, int32_t policy)
    {
        TakeObjectRef(reinterpret_cast<CBasic **>(&p), PHeatMapNew(box, cellSize, heat, policy));
    }
    ~SMap() { DropObjectRef(reinterpret_cast<CBasic **>(&p)); }
    CHeatMap *operator->() const { return p; }
    CHeatMap *p = nullptr;
};

const SAabb kbox = {{0, 0, -100, 1}, {1000, 500, 100, 1}};

} // namespace

TEST(HeatMap, CellsCoverTheBoxUpToItsFarEdge)
{
    const struct
    {
        float width;
        int cColumn;
    } acase[] = {{6000, 60}, {6001, 61}, {50, 1}};
    for (const auto &c : acase) {
        SMap map({{0, 0, 0, 1}, {c.width, 100, 10, 1}}, 100.0f, 0, HPP_Add);
        ASSERT_NE(map.p, nullptr);
        EXPECT_EQ(map->m_cColumn, c.cColumn) << c.width;
    }
    EXPECT_EQ(PHeatMapNew({{0, 0, 0, 1}, {0, 100, 10, 1}}, 100.0f, 0, HPP_Add), nullptr) << "no width";
    EXPECT_EQ(PHeatMapNew(kbox, 0.0f, 0, HPP_Add), nullptr) << "no cell size";

    SMap map(kbox, 100.0f, 0, HPP_Add);
    map->SplatBox({{-50, -50, -500, 1}, {2000, 2000, 500, 1}}, 7);
    EXPECT_EQ(map->GetCell({999, 499, 0, 1}), 7) << "the last column and row";
    EXPECT_EQ(map->GetCell({1000, 500, 100, 1}), 7) << "the far corner itself";
    EXPECT_EQ(map->GetCell({1000.5f, 500, 0, 1}), 0) << "outside";
    EXPECT_EQ(map->GetCell({500, 250, 101, 1}), 0) << "above the box";

    SMap mapFlat({{0, 0, 5, 1}, {100, 100, 5, 1}}, 10.0f, 3, HPP_Add);
    EXPECT_EQ(mapFlat->GetCell({50, 50, -9000, 1}), 3) << "a flat box reaches every height";
}

TEST(HeatMap, PoliciesClampTheirPaint)
{
    const struct
    {
        int32_t policy;
        int32_t heatBefore, heat, heatAfter;
    } acase[] = {
        {HPP_Raise, 150, 100, 150}, {HPP_Raise, 100, 150, 150}, {HPP_Add, 200, 100, 255},
        {HPP_Add, 20, -50, 0},      {HPP_Set, 90, -5, 0},       {HPP_Set, 90, 300, 255},
    };
    const SVec4 pos = {150, 150, 0, 1};
    for (const auto &c : acase) {
        SMap map(kbox, 100.0f, c.heatBefore, HPP_Add);
        map->SetCell(pos, c.heat, c.policy);
        EXPECT_EQ(map->GetCell(pos), c.heatAfter) << c.policy << " " << c.heatBefore << " " << c.heat;
        EXPECT_EQ(map->GetCell({50, 50, 0, 1}), c.heatBefore) << "only its cell";
    }
    SMap mapRaise(kbox, 100.0f, 150, HPP_Raise);
    mapRaise->SetCell(pos, 100);
    EXPECT_EQ(mapRaise->GetCell(pos), 150) << "-1 is the map's own policy";
}

TEST(HeatMap, SegmentsReadTheCellsTheyCross)
{
    SMap map(kbox, 100.0f, 0, HPP_Add);
    map->SetCell({150, 50, 0, 1}, 10);
    map->SetCell({350, 50, 0, 1}, 30);
    map->SetCell({350, 450, 0, 1}, 200);
    EXPECT_EQ(map->SampleSegmentMax({10, 50, 0, 1}, {990, 50, 0, 1}), 30);
    EXPECT_EQ(map->SampleSegmentSum({10, 50, 0, 1}, {990, 50, 0, 1}), 40);
    EXPECT_EQ(map->SampleSegmentSum({-500, 50, 0, 1}, {5000, 50, 0, 1}), 40) << "cut to the bounds";
    EXPECT_EQ(map->SampleSegmentSum({990, 50, 0, 1}, {10, 50, 0, 1}), 40) << "either way";
    EXPECT_EQ(map->SampleSegmentSum({120, 20, 0, 1}, {180, 80, 0, 1}), 10) << "one cell, visited once";
    EXPECT_EQ(map->SampleSegmentSum({150, 50, 0, 1}, {150, 50, 0, 1}), 10) << "a point";
    EXPECT_EQ(map->SampleSegmentMax({350, 0, 0, 1}, {350, 500, 0, 1}), 200) << "up a column to the far edge";
    EXPECT_EQ(map->SampleSegmentSum({0, 0, 0, 1}, {1000, 500, 0, 1}), 10) << "the diagonal crosses the first only";
    EXPECT_EQ(map->SampleSegmentMax({-10, -10, 0, 1}, {-10, 600, 0, 1}), 0) << "missing the map";
    EXPECT_EQ(map->SampleSegmentMax({150, 50, 500, 1}, {150, 50, 600, 1}), 0) << "above the box";
}
