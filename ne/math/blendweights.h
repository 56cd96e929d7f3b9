#pragma once

#include <cstdint>

// Eleven directional channel values: neutral; positive and negative x; positive and negative
// y; positive z and its two alternates; negative z and its two alternates.
struct SBlendChannels
{
    float afl[11];
};

// The pose each channel feeds, in the same order; -1 feeds none.
struct SBlendChannelMap
{
    int32_t aiPose[11];
};

// Adds factor x channel into each mapped pose weight, in channel order, clamping every sum to
// [-1, 1]; a sum that is not a number becomes -1.
void AccumulateBlendWeights(float factor, const SBlendChannels &channels, const SBlendChannelMap &map,
                            float *aflWeight);
