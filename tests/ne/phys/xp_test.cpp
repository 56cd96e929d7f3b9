#include "ne/phys/physshape.h"
#include "ne/phys/xp.h"
#include "tests/ne/phys/physfixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Xp, QueryHoldFollowsTheLastValueAndRepeatsChangeNothing)
{
    CXp xp;
    EXPECT_FALSE(xp.FQueryHold());
    for (bool fHold : {true, true, false, false, true}) {
        xp.SetQueryHold(fHold);
        EXPECT_EQ(xp.FQueryHold(), fHold);
    }
}

} // namespace

TEST(Xp, VerticalProbeMeetsTheTerrainWithItsSlopeAndMaterial)
{
    SPhysGenHeightField field;
    PhysGenHeightField(
        0, 0, 9, 9, [](float x, float) { return 0.5f * x; }, field);
    field.aryMaterial.assign(81, uint8_t(5 << 2));
    field.arySurfaceMaterial = {0, 0, 0, 0, 0, 17};
    field.Bind();
    phystest::CActiveTerrain active(field);
    CXp xp;
    SVec4 pos, normal;
    const SPhysShape shapeSentinel = {};
    const SPhysShape *pshape = &shapeSentinel;
    int32_t material = -1;
    ASSERT_TRUE(xp.CastVerticalProbe({100, 100, 60, 1}, {-100, 10, 0, 0}, &pos, &pshape, &normal, &material,
                                     nullptr));
    EXPECT_NEAR(pos.z, 50, 1e-3f);
    EXPECT_EQ(pshape, nullptr);
    EXPECT_TRUE(phystest::VecNear(normal, {-0.4472136f, 0, 0.8944272f, 0}, 1e-4f, 4));
    EXPECT_EQ(material, 17);
    // The surface lies below the probe's reach, or above its start.
    EXPECT_FALSE(
        xp.CastVerticalProbe({100, 100, 60, 1}, {-5, 10, 0, 0}, &pos, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(
        xp.CastVerticalProbe({100, 100, 40, 1}, {-5, 5, 0, 0}, &pos, nullptr, nullptr, nullptr, nullptr));
}
