#include "ne/math/physhit.h"
#include "physfixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class PhysGenFault : public testing::TestWithParam<int>
{
};

// Every fault the tool can write is refused when loaded, and the records beside it load.
TEST_P(PhysGenFault, RefusedWhenLoadedWithoutHarmingTheOtherRecords)
{
    const PHYSGENFAULTK fault = PHYSGENFAULTK(GetParam());
    SPhysGenShape bad, good;
    ASSERT_TRUE(PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, bad));
    ASSERT_TRUE(PhysGenCorrupt(fault, bad));
    EXPECT_FALSE(bad.data.FCheck());
    PhysGenSphere({0, 0, 0, 1}, 2.0f, good);

    std::vector<uint8_t> image;
    PhysGenWriteImage({&bad, &good}, nullptr, image);
    SPhysGenImage loaded;
    ASSERT_TRUE(PhysGenReadImage(image.data(), image.size(), loaded));
    EXPECT_EQ(loaded.cRefused, 1);
    ASSERT_EQ(loaded.aryShape.size(), 1u);
    EXPECT_EQ(loaded.aryShape[0]->Kind(), PHYSSHAPEK_Sphere);
    EXPECT_EQ(loaded.aryShape[0]->sphere.w, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Faults, PhysGenFault, testing::Range(0, int(PHYSGENFAULTK_Max)),
                         [](const testing::TestParamInfo<int> &info) {
                             std::string name = PszPhysGenFault(PHYSGENFAULTK(info.param));
                             for (char &ch : name)
                                 ch = ch == '-' ? '_' : ch;
                             return name;
                         });

TEST(PhysGenImage, RoundTripKeepsEveryRecordAndTheHeightField)
{
    SPhysGenShape a, b, c, d;
    ASSERT_TRUE(PhysGenBox({-1, -2, -3, 1}, {1, 2, 3, 1}, a));
    PhysGenEllipsoid({1, 2, 3, 1}, {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, b);
    PhysGenSphere({0, 0, 0, 1}, 1.0f, c);
    PhysGenTerrain({{0, 0, -10, 0}, {100, 100, 10, 0}}, 0x201, d);
    SPhysGenHeightField field;
    PhysGenHeightField(
        -2, 3, 4, 5, [](float x, float y) { return x + 2 * y; }, field);

    std::vector<uint8_t> image;
    PhysGenWriteImage({&a, &b, &c, &d}, &field, image);
    SPhysGenImage loaded;
    ASSERT_TRUE(PhysGenReadImage(image.data(), image.size(), loaded));
    ASSERT_EQ(loaded.aryShape.size(), 4u);
    EXPECT_EQ(loaded.cRefused, 0);
    const SPhysShapeData &mesh = *loaded.aryShape[0];
    EXPECT_EQ(mesh.cFace, a.data.cFace);
    EXPECT_EQ(mesh.aplaneFace[3].w, a.aryPlane[3].w);
    EXPECT_EQ(mesh.aloop[5].wNeighbour, a.aryLoop[5].wNeighbour);
    EXPECT_EQ(mesh.anodeBsp[2].iBack, a.aryNode[2].iBack);
    EXPECT_TRUE(mesh.FContainsPoint(g_xformIdentity, {0.5f, 1.5f, 2.5f, 1}));
    EXPECT_EQ(loaded.aryShape[1]->avert[3].z, 3.0f);
    EXPECT_EQ(loaded.aryShape[3]->grfCategory, 0x201u);
    ASSERT_TRUE(loaded.fHeightField);
    EXPECT_EQ(loaded.samples.cx, 4);
    EXPECT_EQ(loaded.samples.aflHeight[5], field.aryHeight[5]);
}

TEST(PhysGenImage, DamagedImagesAreRefusedWithoutACrash)
{
    SPhysGenShape a, b;
    ASSERT_TRUE(PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, a));
    PhysGenSphere({0, 0, 0, 1}, 1.0f, b);
    SPhysGenHeightField field;
    PhysGenHeightField(
        0, 0, 3, 3, [](float, float) { return 1.0f; }, field);
    std::vector<uint8_t> image;
    PhysGenWriteImage({&a, &b}, &field, image);

    SPhysGenImage loaded;
    EXPECT_FALSE(PhysGenReadImage(nullptr, 0, loaded));
    // Cut short anywhere: the header's size no longer matches.
    for (size_t cb = 0; cb < image.size(); cb += 7)
        EXPECT_FALSE(PhysGenReadImage(image.data(), cb, loaded)) << cb;

    // Every byte flipped in turn: whatever loads must pass the check; nothing may crash.
    for (size_t i = 0; i < image.size(); ++i) {
        std::vector<uint8_t> damaged = image;
        damaged[i] ^= 0xa5;
        if (!PhysGenReadImage(damaged.data(), damaged.size(), loaded))
            continue;
        for (const SPhysShapeData *pdata : loaded.aryShape) {
            EXPECT_TRUE(pdata->FCheck());
            SPhysHit hit;
            pdata->CastSegment(g_xformIdentity, {-5, 0.1f, 0.2f, 1}, {5, 0.1f, 0.2f, 1}, 1, &hit);
            pdata->FContainsPointLocal({0.1f, 0.2f, 0.3f, 1});
        }
    }
}

} // namespace
