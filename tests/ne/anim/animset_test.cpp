#include "ne/anim/animset.h"
#include "ne/core/hashname.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimSet, ClassifyVarkByName)
{
    const struct
    {
        int32_t kind;
        uint64_t value;
        int cls;
    } kaCase[] = {{4, 1, 1},
                  {5, 1, 1},
                  {25, 1, 1},
                  {28, 1, 1},
                  {16, uint64_t(HashName("AnyRun")), 2},
                  {16, uint64_t(HashName("AnyMountedAttack")), 0},
                  {16, 0xF00F7E0D0C, 0},
                  {16, 99, 3},
                  {0, 1, 3}};
    for (const auto &c : kaCase)
        EXPECT_EQ(ClassifyVarkByName(c.kind, c.value), c.cls) << c.kind << " " << c.value;
}

TEST(AnimSet, RequestIdsRiseAcrossSetsAndMarkTheSetActive)
{
    CAnimSet animset1, animset2;
    const int32_t id1 = animset1.AddRequestWithArg(4, 9, -14400, 100);
    const int32_t id2 = animset2.AddRequestWithArg(5, 8, 10, -14400);
    EXPECT_GE(id1, 1);
    EXPECT_EQ(id2, id1 + 1);
    EXPECT_EQ(animset2.m_arequest[0].tickStart, 10);
    EXPECT_EQ(animset1.m_grfActivity, kfAnimSetRequests);
}

} // namespace
