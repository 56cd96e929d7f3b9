#include "ne/core/quantranges.h"

#include <gtest/gtest.h>

namespace {

struct SRangeCase
{
    const char *pszName;
    const SQuantRange *arange;
};

constexpr SRangeCase s_acase[] = {
    {"small", g_aquantSmallRange},
    {"wide", g_aquantWideRange},
    {"wide precise", g_aquantWidePreciseRange},
};

float Step(const SQuantRange &range)
{
    return (range.m_max - range.m_min) / float((1u << range.m_cbit) - 1u);
}

} // namespace

TEST(QuantRanges, EveryAxisHasAnOrderedSpanAndAFieldThatFits)
{
    for (const SRangeCase &c : s_acase) {
        for (int axis = 0; axis < 3; ++axis) {
            const SQuantRange &range = c.arange[axis];
            SCOPED_TRACE(testing::Message() << c.pszName << " axis " << axis);
            EXPECT_LT(range.m_min, range.m_max);
            EXPECT_GE(range.m_cbit, 1);
            EXPECT_LE(range.m_cbit, 32);
            // Both ends survive the round trip, so the span is really covered.
            EXPECT_EQ(DequantizeFloat(QuantizeFloat(range.m_min, range), range), range.m_min);
            EXPECT_FLOAT_EQ(DequantizeFloat(QuantizeFloat(range.m_max, range), range), range.m_max);
        }
    }
}

TEST(QuantRanges, PreciseRangeIsFinerThanTheWideOneOnEveryAxis)
{
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_LT(Step(g_aquantWidePreciseRange[axis]), Step(g_aquantWideRange[axis]));
    }
    // The small range resolves offsets to within a few centimetres.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_LT(Step(g_aquantSmallRange[axis]), 0.05f);
}
