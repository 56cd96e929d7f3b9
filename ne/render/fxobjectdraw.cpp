#include "ne/render/fxobjectdraw.h"

#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/render/fx.h"
#include "ne/render/glob.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kiTechShellsUpward = 16;
constexpr uint8_t kfStencilSecondPath = 0x04;
constexpr uint8_t kfStencilCutscene = 0x01;
constexpr uint8_t kfStencilVelocitySmall = 0x80;

SVec4 Scaled(const SVec4 &v, float s)
{
    return {v.x * s, v.y * s, v.z * s, 0.0f};
}

// The glob's minimum corner as the item places it, with the z term when fZ.
SVec4 PlacedMin(const SXform &xform, const SGlob &glob, bool fZ)
{
    const SVec4 *r = xform.row;
    const float z = fZ ? glob.m_aflMin[2] : 0.0f;
    return {glob.m_aflMin[0] * r[0].x + glob.m_aflMin[1] * r[1].x + z * r[2].x + r[3].x,
            glob.m_aflMin[0] * r[0].y + glob.m_aflMin[1] * r[1].y + z * r[2].y + r[3].y,
            glob.m_aflMin[0] * r[0].z + glob.m_aflMin[1] * r[1].z + z * r[2].z + r[3].z, 1.0f};
}

} // namespace

void BoxMatrixOfItem(const SXform &xform, const SGlob &glob, float afl[12])
{
    const SVec4 a0 = Scaled(xform.row[0], glob.m_aflMax[0] - glob.m_aflMin[0]);
    const SVec4 a1 = Scaled(xform.row[1], glob.m_aflMax[1] - glob.m_aflMin[1]);
    const SVec4 a2 = Scaled(xform.row[2], glob.m_aflMax[2] - glob.m_aflMin[2]);
    const SVec4 origin = PlacedMin(xform, glob, true);
    const SVec4 ac[3] = {Cross(a1, a2), Cross(a2, a0), Cross(a0, a1)};
    const float det = Dot3(a0, ac[0]);
    // A flat box has no inverse; zeros keep the shader's box coordinates finite.
    const float rdet = det != 0.0f ? 1.0f / det : 0.0f;
    for (int j = 0; j < 3; ++j) {
        const SVec4 c = Scaled(ac[j], rdet);
        afl[4 * j + 0] = c.x;
        afl[4 * j + 1] = c.y;
        afl[4 * j + 2] = c.z;
        afl[4 * j + 3] = -Dot3(c, origin);
    }
}

void BoxAxesOfItem(const SXform &xform, const SGlob &glob, float afl[8])
{
    const SVec4 x = Scaled(xform.row[0], glob.m_aflMax[0] - glob.m_aflMin[0]);
    const SVec4 y = Scaled(xform.row[1], glob.m_aflMax[1] - glob.m_aflMin[1]);
    const SVec4 q = PlacedMin(xform, glob, false);
    const float aflRows[8] = {x.x, y.x, 0.0f, q.x, x.y, y.y, 0.0f, q.y};
    std::copy(aflRows, aflRows + 8, afl);
}

SVec4 UpAxisOfObject(const SVec4 &vecZ)
{
    return Normalize({vecZ.x, vecZ.y, vecZ.z, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f});
}

float ObjectScaleOfItem(const SXform &xform, const SGlob &glob)
{
    if (glob.m_flScale == 0.0f)
        return 0.0f;
    const float len = std::max({Length(xform.row[0]), Length(xform.row[1]), Length(xform.row[2])});
    return len / glob.m_flScale;
}

SItemStencil StencilOfItem(const CFx &fx, const SGlob &glob, const CGlobSet::SGlobSlot &slot, const CGlobSet &inst,
                           bool fCutsceneMarked)
{
    uint8_t bRef = static_cast<uint8_t>(glob.m_grf >> 24);
    if (slot.grf & kfGlobSlotSecondPath)
        bRef |= kfStencilSecondPath;
    else
        bRef &= static_cast<uint8_t>(~kfStencilSecondPath);
    if (fCutsceneMarked)
        bRef &= static_cast<uint8_t>(~kfStencilCutscene);
    const uint8_t grfBoth = kfGlobSetDrawMotionVectors | kfGlobSetDrawSmallOnScreen;
    const bool fVelocitySmall = (inst.m_grfDraw & grfBoth) == grfBoth;
    if (fVelocitySmall)
        bRef |= kfStencilVelocitySmall;
    SItemStencil stencil;
    stencil.bRef = static_cast<uint8_t>(bRef | fx.m_bStencilRef);
    stencil.bWriteMask = static_cast<uint8_t>(fx.m_bStencilWriteMask | (fVelocitySmall ? kfStencilVelocitySmall : 0));
    return stencil;
}

int ShellSteps(int32_t techk, float G, float c, float p, SShellStep *astep, int cMax)
{
    if (cMax <= 0)
        return 0;
    // Without a positive count the base formula divides by zero: one shell at full height.
    if (!(G > 0.0f)) {
        astep[0] = {c, c > 0.0f ? std::pow(c, p) : 0.0f};
        return 1;
    }
    const float b = std::ceil(G);
    const int cShell = std::max(1, std::min(static_cast<int>(b), cMax));
    for (int i = 0; i < cShell; ++i) {
        const float h = techk == kiTechShellsUpward ? static_cast<float>(i) : b - 1.0f - static_cast<float>(i);
        const float flBase = ((h + 1.0f - b) / G + 1.0f) * c;
        astep[i] = {flBase, flBase > 0.0f ? std::pow(flBase, p) : 0.0f};
    }
    return cShell;
}

float ShellFade(float G)
{
    return std::clamp((G - 4.0f) * 0.25f, 0.0f, 1.0f);
}
