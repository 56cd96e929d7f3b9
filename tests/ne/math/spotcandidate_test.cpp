#include "ne/math/spotcandidate.h"

#include <gtest/gtest.h>

TEST(SpotCandidate, ParallelAndDegenerateSegmentFractions)
{
    struct SCase
    {
        SVec4 p, q, r, s;
        float t, u;
    };
    const SCase aCase[] = {
        // Parallel: the middle of r's and s's clamped fractions; u not clamped.
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {0.5f, 1, 0, 1}, {1.5f, 1, 0, 1}, 0.75f, 0.25f},
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 1, 0, 1}, {3, 1, 0, 1}, 1.0f, -1.0f},
        // r->s a point: its fraction on p->q, not clamped.
        {{0, 0, 0, 1}, {2, 0, 0, 1}, {3, 1, 0, 1}, {3, 1, 0, 1}, 1.5f, 0.0f},
        // p->q a point: fraction 0 there, p's fraction on r->s.
        {{1, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {4, 0, 0, 1}, 0.0f, 0.25f},
        // Both points.
        {{1, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0.0f, 0.0f},
    };
    for (const SCase &c : aCase) {
        SVec4 aOut[2];
        SpotCandidate::ComputeFromSegment(c.p, c.q, c.r, c.s, c.q - c.p, c.s - c.r, aOut);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_NEAR((&aOut[0].x)[lane], c.t, 1e-6f) << c.r.x;
            EXPECT_NEAR((&aOut[1].x)[lane], c.u, 1e-6f) << c.r.x;
        }
    }
}
