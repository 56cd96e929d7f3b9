#include "ne/math/matrixn.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

TEST(MatrixN, InvertMatrixGivesTheInverse)
{
    std::mt19937 gen(23114);
    std::uniform_real_distribution<float> uni(-2.0f, 2.0f);
    for (int iCase = 0; iCase < 100; ++iCase) {
        const int n = 1 + iCase % 6;
        std::vector<float> a(n * n), work(n * n), inv(n * n);
        for (float &v : a)
            v = uni(gen);
        for (int i = 0; i < n; ++i)
            a[i * n + i] += 3.0f; // keep it well conditioned
        work = a;
        ASSERT_TRUE(InvertMatrix(n, work.data(), inv.data())) << iCase;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                float s = 0;
                for (int k = 0; k < n; ++k)
                    s += a[i * n + k] * inv[k * n + j];
                EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-4f) << iCase;
            }
    }

    // A zero on the diagonal needs a row exchange.
    float swap[] = {0, 1, 1, 0};
    float inv[4];
    ASSERT_TRUE(InvertMatrix(2, swap, inv));
    EXPECT_EQ(inv[0], 0.0f);
    EXPECT_EQ(inv[1], 1.0f);
    EXPECT_EQ(inv[2], 1.0f);
    EXPECT_EQ(inv[3], 0.0f);
}

TEST(MatrixN, InvertMatrixRejectsSingularMatrices)
{
    float singular[] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    float inv[9];
    EXPECT_FALSE(InvertMatrix(3, singular, inv));
    float tiny[] = {1e-10f, 0, 0, 1};
    EXPECT_FALSE(InvertMatrix(2, tiny, inv));
    float nan[] = {NAN, 0, 0, 1};
    EXPECT_FALSE(InvertMatrix(2, nan, inv));
}
