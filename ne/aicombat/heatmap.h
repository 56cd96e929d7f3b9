#pragma once

#include "ne/math/bounds.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidHeatMap = 612;

// Paint policies ("HEAT_PAINT_POLICY"); -1 in a paint call stands for the map's own.
enum : int32_t
{
    HPP_Add = 0,
    HPP_Set = 1,
    HPP_Raise = 2,
};

// A grid of heats 0..255 over a box of the world seen from above: cells of one size along x and
// y, each covering the box's whole height. Shapes are painted in with a policy; queries read
// the heat at a point or along a segment. Counted; one thread at a time.
class CHeatMap final : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidHeatMap)

    // The cell of a point inside the bounds (inclusive on every axis); false outside.
    bool FCellOf(const SVec4 &pos, int *pxi, int *pyi) const;
    uint8_t CellAt(int xi, int yi) const { return m_ab[size_t(xi) * size_t(m_cRow) + size_t(yi)]; }

    void SetCell(const SVec4 &pos, int32_t heat, int32_t policy = -1);
    void SplatBox(const SAabb &box, int32_t heat, int32_t policy = -1);
    void AddAll(int32_t heat);
    void SetAll(uint8_t b);

    // The heat of the point's cell; 0 outside the bounds.
    uint8_t GetCell(const SVec4 &pos) const;
    // The highest heat, or the sum of the heats, of the cells the segment crosses; 0 when it
    // misses the map.
    uint8_t SampleSegmentMax(const SVec4 &posFrom, const SVec4 &posTo) const;
    int32_t SampleSegmentSum(const SVec4 &posFrom, const SVec4 &posTo) const;

    SAabb m_box = {};
    std::vector<uint8_t> m_ab; // column by column, rows inside
    int32_t m_cColumn = 0;
    int32_t m_cRow = 0;
    float m_cellSize = 1.0f; // "cell_size"
    float m_zMid = 0.0f;
    int32_t m_policy = HPP_Add; // "HEAT_PAINT_POLICY"

private:
    void Paint(int xi, int yi, int32_t heat, int32_t policy);
    // Calls fn(xi, yi) for the cells the segment crosses, in order.
    template <class Fn> void WalkSegment(const SVec4 &posFrom, const SVec4 &posTo, Fn fn) const;
};

// A new map over the box with cells of the size, every cell at the initial heat (clamped to
// 0..255); a box flatter than 1e-4 reaches every height. Null for a box without area or a size
// that is not above 0. Callers take a reference.
CHeatMap *PHeatMapNew(const SAabb &box, float cellSize, int32_t heatInitial, int32_t policy);
