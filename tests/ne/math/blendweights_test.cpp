#include "ne/math/blendweights.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

SBlendChannelMap MapNone()
{
    SBlendChannelMap map;
    for (int32_t &i : map.aiPose)
        i = -1;
    return map;
}

TEST(BlendWeights, AddsClampedPerChannelInOrder)
{
    SBlendChannels channels = {{0.5f, 1.0f, 0.25f, 0, 0, 0, 0, 0, 0, 0, -2.0f}};
    SBlendChannelMap map = MapNone();
    map.aiPose[0] = 0;
    map.aiPose[1] = 1; // channels 1 and 2 feed pose 1: each sum clamps on its own
    map.aiPose[2] = 1;
    map.aiPose[10] = 2;
    float aflWeight[3] = {0.25f, 0.5f, 1.0f};
    AccumulateBlendWeights(1.0f, channels, map, aflWeight);
    EXPECT_FLOAT_EQ(aflWeight[0], 0.75f);
    EXPECT_FLOAT_EQ(aflWeight[1], 1.0f); // 0.5 + 1 clamps to 1, + 0.25 stays 1
    EXPECT_FLOAT_EQ(aflWeight[2], -1.0f);
}

TEST(BlendWeights, UnmappedLeavesWeightsAndZeroFactorOnlyClamps)
{
    SBlendChannels channels = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    float aflWeight[3] = {3.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()};
    AccumulateBlendWeights(1.0f, channels, MapNone(), aflWeight);
    EXPECT_EQ(aflWeight[0], 3.0f);

    SBlendChannelMap map = MapNone();
    map.aiPose[0] = 0;
    map.aiPose[1] = 1;
    map.aiPose[2] = 2;
    AccumulateBlendWeights(0.0f, channels, map, aflWeight);
    EXPECT_EQ(aflWeight[0], 1.0f);
    EXPECT_EQ(aflWeight[1], -0.5f);
    EXPECT_EQ(aflWeight[2], -1.0f); // not a number becomes -1
}

} // namespace
