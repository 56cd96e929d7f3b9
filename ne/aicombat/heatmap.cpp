#include "ne/aicombat/heatmap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

extern const uint32_t g_cbCHeatMap = sizeof(CHeatMap);

namespace {

// More cells than this is a damaged request, not a map.
constexpr int64_t kcCellMax = int64_t(1) << 24;

uint8_t ClampHeat(int32_t heat)
{
    return uint8_t(std::clamp(heat, 0, 255));
}

} // namespace

CHeatMap *PHeatMapNew(const SAabb &box, float cellSize, int32_t heatInitial, int32_t policy)
{
    if (!(cellSize > 0.0f) || !(box.max.x > box.min.x) || !(box.max.y > box.min.y))
        return nullptr;
    const double cColumn = std::ceil(double(box.max.x - box.min.x) / cellSize);
    const double cRow = std::ceil(double(box.max.y - box.min.y) / cellSize);
    if (cColumn * cRow > double(kcCellMax))
        return nullptr;
    auto *pmap = new CHeatMap;
    pmap->m_box = box;
    pmap->m_zMid = (box.min.z + box.max.z) * 0.5f;
    if (box.max.z - box.min.z < 1e-4f) {
        pmap->m_box.min.z = -FLT_MAX;
        pmap->m_box.max.z = FLT_MAX;
    }
    pmap->m_cColumn = int32_t(cColumn);
    pmap->m_cRow = int32_t(cRow);
    pmap->m_cellSize = cellSize;
    pmap->m_policy = policy;
    pmap->m_ab.assign(size_t(pmap->m_cColumn) * size_t(pmap->m_cRow), ClampHeat(heatInitial));
    return pmap;
}

bool CHeatMap::FCellOf(const SVec4 &pos, int *pxi, int *pyi) const
{
    if (!(pos.x >= m_box.min.x && pos.x <= m_box.max.x && pos.y >= m_box.min.y && pos.y <= m_box.max.y &&
          pos.z >= m_box.min.z && pos.z <= m_box.max.z))
        return false;
    *pxi = std::min(int(std::floor((pos.x - m_box.min.x) / m_cellSize)), m_cColumn - 1);
    *pyi = std::min(int(std::floor((pos.y - m_box.min.y) / m_cellSize)), m_cRow - 1);
    return true;
}

void CHeatMap::Paint(int xi, int yi, int32_t heat, int32_t policy)
{
    uint8_t &b = m_ab[size_t(xi) * size_t(m_cRow) + size_t(yi)];
    switch (policy < 0 ? m_policy : policy) {
    case HPP_Set:
        b = ClampHeat(heat);
        break;
    case HPP_Raise:
        if (b < heat)
            b = ClampHeat(heat);
        break;
    default:
        b = ClampHeat(int32_t(b) + heat);
        break;
    }
}

void CHeatMap::SetCell(const SVec4 &pos, int32_t heat, int32_t policy)
{
    int xi, yi;
    if (FCellOf(pos, &xi, &yi))
        Paint(xi, yi, heat, policy);
}

void CHeatMap::SplatBox(const SAabb &box, int32_t heat, int32_t policy)
{
    if (!(box.min.x < m_box.max.x && m_box.min.x < box.max.x && box.min.y < m_box.max.y &&
          m_box.min.y < box.max.y && box.min.z < m_box.max.z && m_box.min.z < box.max.z))
        return;
    const float xMin = std::max(box.min.x, m_box.min.x), yMin = std::max(box.min.y, m_box.min.y);
    const float xMax = std::min(box.max.x, m_box.max.x), yMax = std::min(box.max.y, m_box.max.y);
    const int xiFirst = int(std::floor((xMin - m_box.min.x) / m_cellSize));
    const int yiFirst = int(std::floor((yMin - m_box.min.y) / m_cellSize));
    const int xiEnd = std::min(int(std::ceil((xMax - m_box.min.x) / m_cellSize)), m_cColumn);
    const int yiEnd = std::min(int(std::ceil((yMax - m_box.min.y) / m_cellSize)), m_cRow);
    for (int xi = std::max(xiFirst, 0); xi < xiEnd; ++xi) {
        for (int yi = std::max(yiFirst, 0); yi < yiEnd; ++yi)
            Paint(xi, yi, heat, policy);
    }
}

void CHeatMap::AddAll(int32_t heat)
{
    for (int xi = 0; xi < m_cColumn; ++xi) {
        for (int yi = 0; yi < m_cRow; ++yi)
            Paint(xi, yi, heat, HPP_Add);
    }
}

void CHeatMap::SetAll(uint8_t b)
{
    std::fill(m_ab.begin(), m_ab.end(), b);
}

uint8_t CHeatMap::GetCell(const SVec4 &pos) const
{
    int xi, yi;
    return FCellOf(pos, &xi, &yi) ? CellAt(xi, yi) : 0;
}

template <class Fn> void CHeatMap::WalkSegment(const SVec4 &posFrom, const SVec4 &posTo, Fn fn) const
{
    const SVec4 d = posTo - posFrom;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        int xi, yi;
        if (FCellOf(posFrom, &xi, &yi))
            fn(xi, yi);
        return;
    }
    // The segment cut to the bounds by the slabs of the axes it moves along.
    float entry = 0.0f, exit = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float a = (&posFrom.x)[i], da = (&d.x)[i];
        const float lo = (&m_box.min.x)[i], hi = (&m_box.max.x)[i];
        if (da == 0.0f) {
            if (a < lo || a > hi)
                return;
            continue;
        }
        float t0 = (lo - a) / da, t1 = (hi - a) / da;
        if (t0 > t1)
            std::swap(t0, t1);
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
    }
    if (entry > exit)
        return;
    // Grid coordinates of the entry and exit points.
    const float ex = (posFrom.x + d.x * entry - m_box.min.x) / m_cellSize;
    const float ey = (posFrom.y + d.y * entry - m_box.min.y) / m_cellSize;
    const float xx = (posFrom.x + d.x * exit - m_box.min.x) / m_cellSize;
    const float xy = (posFrom.y + d.y * exit - m_box.min.y) / m_cellSize;
    int xi = int(std::floor(ex)), yi = int(std::floor(ey));
    const int xiEnd = int(std::floor(xx)), yiEnd = int(std::floor(xy));
    int c = std::abs(xiEnd - xi) + std::abs(yiEnd - yi) + 1;
    const float dx = std::fabs(xx - ex), dy = std::fabs(xy - ey);
    int xiStep = 0, yiStep = 0;
    float err;
    if (xi < xiEnd) {
        xiStep = 1;
        err = (1.0f - (ex - float(xi))) * dy;
    } else if (xiEnd < xi) {
        xiStep = -1;
        err = (ex - float(xi)) * dy;
    } else {
        err = FLT_MAX;
    }
    if (yi < yiEnd) {
        yiStep = 1;
        err -= (1.0f - (ey - float(yi))) * dx;
    } else if (yiEnd < yi) {
        yiStep = -1;
        err -= (ey - float(yi)) * dx;
    } else {
        err = -FLT_MAX;
    }
    const auto fInGrid = [&] { return xi >= 0 && xi < m_cColumn && yi >= 0 && yi < m_cRow; };
    const auto step = [&] {
        if (err > 0.0f) {
            yi += yiStep;
            err -= dx;
        } else {
            xi += xiStep;
            err += dy;
        }
        --c;
    };
    // An exit on the far edge of the bounds lands one cell past the grid: come in first.
    while (!fInGrid() && c > 0)
        step();
    while (c > 0 && fInGrid()) {
        fn(xi, yi);
        step();
    }
}

uint8_t CHeatMap::SampleSegmentMax(const SVec4 &posFrom, const SVec4 &posTo) const
{
    uint8_t bMax = 0;
    WalkSegment(posFrom, posTo, [&](int xi, int yi) { bMax = std::max(bMax, CellAt(xi, yi)); });
    return bMax;
}

int32_t CHeatMap::SampleSegmentSum(const SVec4 &posFrom, const SVec4 &posTo) const
{
    float sum = 0.0f;
    WalkSegment(posFrom, posTo, [&](int xi, int yi) { sum += float(CellAt(xi, yi)); });
    return int32_t(sum);
}
