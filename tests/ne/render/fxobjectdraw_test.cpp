#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/render/fx.h"
#include "ne/render/fxobjectdraw.h"
#include "ne/render/glob.h"

#include <gtest/gtest.h>

namespace {

// An item turned a quarter about z, scaled by 2 and moved; its glob's box is not centred.
SXform TurnedScaledMoved()
{
    return {{{0.0f, 2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0.0f}, {10.0f, 20.0f, 30.0f, 1.0f}}};
}

SGlob GlobWithBox(const float aflMin[3], const float aflMax[3])
{
    SGlob glob;
    for (int i = 0; i < 3; ++i) {
        glob.m_aflMin[i] = aflMin[i];
        glob.m_aflMax[i] = aflMax[i];
    }
    return glob;
}

} // namespace

// The box matrix takes every placed corner of the glob's box to the matching unit-cube corner.
TEST(ObjectItemValues, BoxMatrixMapsThePlacedBoxOntoTheUnitCube)
{
    const float aflMin[3] = {-1.0f, 0.0f, 2.0f}, aflMax[3] = {3.0f, 1.0f, 4.0f};
    const SGlob glob = GlobWithBox(aflMin, aflMax);
    const SXform xform = TurnedScaledMoved();
    float afl[12];
    BoxMatrixOfItem(xform, glob, afl);
    for (int corner = 0; corner < 8; ++corner) {
        const float acube[3] = {float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)};
        const SVec4 local = {acube[0] ? aflMax[0] : aflMin[0], acube[1] ? aflMax[1] : aflMin[1],
                             acube[2] ? aflMax[2] : aflMin[2], 1.0f};
        const SVec4 world = SXform::TransformPoint(local, xform);
        for (int j = 0; j < 3; ++j) {
            const float u = afl[4 * j] * world.x + afl[4 * j + 1] * world.y + afl[4 * j + 2] * world.z + afl[4 * j + 3];
            EXPECT_NEAR(u, acube[j], 1e-5f) << corner << j;
        }
    }

    const float aflFlat[3] = {3.0f, 1.0f, 2.0f};
    BoxMatrixOfItem(xform, GlobWithBox(aflMin, aflFlat), afl);
    for (float fl : afl)
        EXPECT_EQ(fl, 0.0f);
}

// The box axes take the box-plane corners (0, 0) and (1, 1) to the placed corners' x and y at
// the box's z of 0.
TEST(ObjectItemValues, BoxAxesMapThePlaneCornersToWorldXY)
{
    const float aflMin[3] = {-1.0f, 0.0f, 2.0f}, aflMax[3] = {3.0f, 1.0f, 4.0f};
    const SXform xform = TurnedScaledMoved();
    float afl[8];
    BoxAxesOfItem(xform, GlobWithBox(aflMin, aflMax), afl);
    for (int corner : {0, 1}) {
        const float u = float(corner);
        const SVec4 world = SXform::TransformPoint(
            {corner ? aflMax[0] : aflMin[0], corner ? aflMax[1] : aflMin[1], 0.0f, 1.0f}, xform);
        EXPECT_NEAR(afl[0] * u + afl[1] * u + afl[3], world.x, 1e-5f) << corner;
        EXPECT_NEAR(afl[4] * u + afl[5] * u + afl[7], world.y, 1e-5f) << corner;
    }
    EXPECT_EQ(afl[2], 0.0f);
    EXPECT_EQ(afl[6], 0.0f);
}

TEST(ObjectItemValues, ScaleAndUpAxis)
{
    SGlob glob;
    glob.m_flScale = 0.5f;
    const SXform xform = {{{2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, g_vecOrigin}};
    EXPECT_FLOAT_EQ(ObjectScaleOfItem(xform, glob), 6.0f);
    glob.m_flScale = 0.0f;
    EXPECT_EQ(ObjectScaleOfItem(xform, glob), 0.0f);

    const SVec4 up = UpAxisOfObject({0.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    EXPECT_EQ(up.w, 0.0f);
    EXPECT_EQ(UpAxisOfObject(g_vecZero).z, -1.0f);
}

// The stencil reference: the glob's top byte with bit 2 from the slot's second draw path, bit
// 0 cleared for cut-scene marked objects and bit 7 for small objects that write velocity.
TEST(ObjectItemValues, StencilReferenceAndWriteMask)
{
    struct SFxStencil : CFx
    {
        SFxStencil()
        {
            m_bStencilRef = 0x10;
            m_bStencilWriteMask = 0x0F;
        }
    } fx;
    SGlob glob;
    const struct
    {
        uint8_t bGlobTop;
        uint8_t grfSlot;
        uint8_t grfDraw;
        bool fCutscene;
        uint8_t bRef;
        uint8_t bWriteMask;
    } acase[] = {
        {0x05, 0, 0, false, 0x11, 0x0F},
        {0x01, kfGlobSlotSecondPath, 0, false, 0x15, 0x0F},
        {0x01, 0, 0, true, 0x10, 0x0F},
        {0x00, 0, kfGlobSetDrawMotionVectors, false, 0x10, 0x0F},
        {0x00, 0, kfGlobSetDrawMotionVectors | kfGlobSetDrawSmallOnScreen, false, 0x90, 0x8F},
    };
    for (const auto &c : acase) {
        glob.m_grf = (glob.m_grf & 0x00FFFFFFu) | (uint32_t(c.bGlobTop) << 24);
        CGlobSet::SGlobSlot slot;
        slot.grf = c.grfSlot;
        CGlobSet inst;
        inst.m_grfDraw = c.grfDraw;
        const SItemStencil stencil = StencilOfItem(fx, glob, slot, inst, c.fCutscene);
        EXPECT_EQ(stencil.bRef, c.bRef) << int(c.bGlobTop) << int(c.grfSlot) << int(c.grfDraw);
        EXPECT_EQ(stencil.bWriteMask, c.bWriteMask);
    }
}

// Shells run from the base upwards for kind 16 and from the top down for the others; a
// fractional count draws its rounded-up number; a count of 0 still draws one shell.
TEST(ObjectItemValues, ShellStepsByKindAndCount)
{
    const struct
    {
        int32_t techk;
        float G;
        std::vector<float> aflBase;
    } acase[] = {
        {16, 2.5f, {0.2f, 0.6f, 1.0f}},
        {9, 2.5f, {1.0f, 0.6f, 0.2f}},
        {9, 2.0f, {1.0f, 0.5f}},
        {9, 0.0f, {1.0f}},
    };
    for (const auto &c : acase) {
        SShellStep astep[8];
        const int cStep = ShellSteps(c.techk, c.G, 1.0f, 2.0f, astep, 8);
        ASSERT_EQ(cStep, int(c.aflBase.size())) << c.techk << c.G;
        for (int i = 0; i < cStep; ++i) {
            EXPECT_NEAR(astep[i].flBase, c.aflBase[i], 1e-5f) << i;
            EXPECT_NEAR(astep[i].flPower, c.aflBase[i] * c.aflBase[i], 1e-5f) << i;
        }
    }
    SShellStep astep[2];
    EXPECT_EQ(ShellSteps(9, 100.0f, 1.0f, 1.0f, astep, 2), 2); // never past the caller's room
    EXPECT_EQ(ShellFade(4.0f), 0.0f);
    EXPECT_EQ(ShellFade(6.0f), 0.5f);
    EXPECT_EQ(ShellFade(20.0f), 1.0f);
}
