#include "ne/anim/animation.h"
#include "ne/character/flinchrigs.h"

#include <gtest/gtest.h>

namespace {

TEST(FlinchRigs, CategoryLatch)
{
    SFlinchRigs rigs;
    const struct
    {
        bool fBegin;
        int32_t category;
        int32_t iAfter;
    } kaStep[] = {{true, 2, -1},  {true, -1, -1}, {true, 0, 0}, {true, 1, 0},
                  {false, 0, -1}, {true, 1, 1},   {true, 2, 1}};
    for (const auto &step : kaStep) {
        if (step.fBegin)
            SFlinchRigs::BeginCategory(rigs, step.category);
        else
            SFlinchRigs::EndCategory(rigs);
        EXPECT_EQ(rigs.iCategory, step.iAfter) << step.fBegin << " " << step.category;
    }
}

TEST(FlinchRigs, ResolvedParamsFeedTheAnimationsWeights)
{
    const uint64_t ahash[7] = {100, 106, 102, 101, 103, 104, 105};
    const SAnimationData data = {ahash, 7};
    SFlinchRig rig = {};
    for (int i = 0; i < kcFlinchParam; ++i)
        rig.aHashParam[i] = 100 + uint64_t(i);
    rig.aHashParam[7] = ~uint64_t(0);
    CFixedAry<int, kcFlinchParam> ai;
    SFlinchRig::ResolveParams(rig, &data, &ai);
    EXPECT_EQ(ai.a[0], 0);
    EXPECT_EQ(ai.a[6], 1);
    EXPECT_EQ(ai.a[1], 3);
    EXPECT_EQ(ai.a[7], 0); // none

    CAnimation anim(&data);
    SFlinchRig::SetDirectionWeights(rig, &anim, {0, 1, 0, 0});
    ASSERT_EQ(anim.m_aflParam.C(), 7);
    EXPECT_FLOAT_EQ(anim.m_aflParam[1], 1.0f); // slot 6's parameter
    EXPECT_FLOAT_EQ(anim.m_aflParam[0], 0.0f);
    anim.m_aflParam.FreeHeapBuffer();

    // The side rig's animation has four parameters.
    const uint64_t ahashSide[4] = {107, 101, 102, 999};
    const SAnimationData dataSide = {ahashSide, 4};
    CAnimation animSide(&dataSide);
    SFlinchRig::SetSideWeights(rig, &animSide, {0.6f, 0.8f, 0, 0}, true);
    EXPECT_TRUE(animSide.m_fMirrorRequested);
    ASSERT_EQ(animSide.m_aflParam.C(), 4);
    EXPECT_FLOAT_EQ(animSide.m_aflParam[0], 0.8f); // slot 7 has no name: index 0
    EXPECT_FLOAT_EQ(animSide.m_aflParam[1], 0.2f);
    // Seven values for a four-parameter animation are refused.
    const float afl[7] = {};
    animSide.SetParams(7, afl);
    EXPECT_FLOAT_EQ(animSide.m_aflParam[1], 0.2f);
}

} // namespace
