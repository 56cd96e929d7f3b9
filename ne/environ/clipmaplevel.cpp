#include "ne/environ/clipmaplevel.h"

#include "ne/math/scalar.h"

#include <cmath>
#include <cstdlib>

uint8_t g_fTerrainCloseDetail = 0;

namespace {

constexpr float kflExtentLow = 30630.758f;
constexpr float kflExtentBase = 750.0f;
constexpr float kflExtentClose = 200.0f;
constexpr float kaflGrowth[2] = {2.1000001f, 1.680945f};
constexpr int32_t kaaKind[2][12] = {
    {0, 0, 0, 1, 0, 2, 1, 0, kClipmapKindLow, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, kClipmapKindLow},
};

int32_t FloorDiv(int32_t n, int32_t d)
{
    const int32_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

} // namespace

int32_t ClipmapTierOf(int32_t terrainDetail)
{
    return terrainDetail == 0 || terrainDetail == 1 ? 0 : terrainDetail == 2 ? 1 : -1;
}

int32_t ClipmapLevelCount(int32_t tier)
{
    return tier == 0 ? 9 : tier == 1 ? 12 : 0;
}

int32_t ClipmapLevelKind(int32_t tier, int32_t i)
{
    return i >= 0 && i < ClipmapLevelCount(tier) ? kaaKind[tier][i] : kClipmapKindFull;
}

int32_t ClipmapHeightLevel(int32_t tier)
{
    return tier == 0 ? 2 : tier == 1 ? 3 : -1;
}

int32_t ClipmapCoverageLevel(int32_t tier)
{
    return tier == 0 ? 5 : tier == 1 ? 8 : -1;
}

float ClipmapLevelExtent(int32_t tier, int32_t i, bool fCloseDetail)
{
    if (tier < 0 || tier > 1)
        return 0.0f;
    if (i == ClipmapLevelCount(tier) - 1)
        return kflExtentLow;
    const float b = kaflGrowth[tier];
    if (fCloseDetail && i <= 2)
        return kflExtentClose * std::pow(std::sqrt(b * b * 3.75f), float(i));
    return kflExtentBase * std::pow(b, float(i));
}

void SClipmapLevel::MoveTo(float x, float y)
{
    texel = texelWanted;
    if (!(texel > 0.0f) || size <= 0)
        return;
    const int32_t d = RoundToInt(x / texel);
    const int32_t e = RoundToInt(y / texel);
    if (!fDirty && std::abs((rc.x0 + rc.x1) / 2 - d) < s_cStep && std::abs((rc.y0 + rc.y1) / 2 - e) < s_cStep)
        return;
    const SClipmapRect rcOld = rc;
    rc.x0 = FloorDiv(d - size / 2 + s_cStep / 2, s_cStep) * s_cStep;
    rc.y0 = FloorDiv(e - size / 2 + s_cStep / 2, s_cStep) * s_cStep;
    rc.x1 = rc.x0 + size;
    rc.y1 = rc.y0 + size;
    cPending = 0;
    iDrawItemFirst = -1;
    if (fDirty) {
        AddDirtyRect(rc);
        return;
    }
    // The x strip over the new y range, then the y strip over what the x strip left of the new
    // x range.
    int32_t xRest0 = rc.x0, xRest1 = rc.x1;
    if (rc.x0 > rcOld.x0) {
        const int32_t xStrip0 = rcOld.x1 > rc.x1 - size ? rcOld.x1 : rc.x1 - size;
        AddDirtyRect({xStrip0, rc.y0, rc.x1, rc.y1});
        xRest1 = xStrip0;
    } else if (rc.x0 < rcOld.x0) {
        const int32_t xStrip1 = rcOld.x0 < rc.x1 ? rcOld.x0 : rc.x1;
        AddDirtyRect({rc.x0, rc.y0, xStrip1, rc.y1});
        xRest0 = xStrip1;
    }
    if (xRest0 >= xRest1)
        return;
    if (rc.y0 > rcOld.y0) {
        const int32_t yStrip0 = rcOld.y1 > rc.y1 - size ? rcOld.y1 : rc.y1 - size;
        AddDirtyRect({xRest0, yStrip0, xRest1, rc.y1});
    } else if (rc.y0 < rcOld.y0) {
        const int32_t yStrip1 = rcOld.y0 < rc.y1 ? rcOld.y0 : rc.y1;
        AddDirtyRect({xRest0, rc.y0, xRest1, yStrip1});
    }
}

void SClipmapLevel::AddDirtyRect(const SClipmapRect &rcAdd)
{
    if (size <= 0 || rcAdd.x0 >= rcAdd.x1 || rcAdd.y0 >= rcAdd.y1)
        return;
    SClipmapRect arc[4];
    int c = 0;
    const auto cutY = [&](int32_t x0, int32_t x1) {
        if (FloorDiv(rcAdd.y1 - 1, size) != FloorDiv(rcAdd.y0, size)) {
            const int32_t Y = FloorDiv(rcAdd.y1, size) * size;
            arc[c++] = {x0, rcAdd.y0, x1, Y};
            arc[c++] = {x0, Y, x1, rcAdd.y1};
        } else {
            arc[c++] = {x0, rcAdd.y0, x1, rcAdd.y1};
        }
    };
    if (FloorDiv(rcAdd.x1 - 1, size) != FloorDiv(rcAdd.x0, size)) {
        const int32_t X = FloorDiv(rcAdd.x1, size) * size;
        cutY(rcAdd.x0, X);
        cutY(X, rcAdd.x1);
    } else {
        cutY(rcAdd.x0, rcAdd.x1);
    }
    // A diagonal move cut in both axes can make eight pieces; past the record's six the whole
    // region is queued instead, which never takes more than four.
    if (cPending + c > s_cPendingMax) {
        cPending = 0;
        AddDirtyRect(rc);
        return;
    }
    for (int i = 0; i < c; ++i)
        arcPending[cPending++] = arc[i];
}

void SClipmapLevel::GetWorldRect(SAabb *paabb) const
{
    paabb->min = {float(rc.x0) * texel, float(rc.y0) * texel, 0.0f, 0.0f};
    paabb->max = {float(rc.x1) * texel, float(rc.y1) * texel, 0.0f, 0.0f};
}
