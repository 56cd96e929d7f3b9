#include "ne/math/blendweights.h"

void AccumulateBlendWeights(float factor, const SBlendChannels &channels, const SBlendChannelMap &map,
                            float *aflWeight)
{
    for (int k = 0; k < 11; ++k) {
        const int32_t iPose = map.aiPose[k];
        if (iPose < 0)
            continue;
        const float fl = aflWeight[iPose] + factor * channels.afl[k];
        // Written so that a NaN fails the first test and lands on -1.
        aflWeight[iPose] = fl > -1.0f ? (fl < 1.0f ? fl : 1.0f) : -1.0f;
    }
}
