#include "ne/core/random.h"
#include "ne/math/fixedary.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

using CFloat7 = CFixedAry<float, 7>;
using CFloat4 = CFixedAry<float, 4>;

int CompareFloat(const void *a, const void *b)
{
    const float x = *static_cast<const float *>(a), y = *static_cast<const float *>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

template <int N> CFixedAry<float, N> Make(std::initializer_list<float> values)
{
    CFixedAry<float, N> ary{};
    for (float v : values)
        ary.a[ary.count++] = v;
    return ary;
}

template <int N> std::vector<float> Values(const CFixedAry<float, N> &ary)
{
    return std::vector<float>(ary.a, ary.a + ary.count);
}

} // namespace

static_assert(offsetof(CFloat7, count) == 28);
static_assert(offsetof(CFloat4, count) == 16);

TEST(FixedAry, InsertSortedKeepsOrderAndPutsEqualsInFront)
{
    CFloat7 ary{};
    CFixedAryView<float, 7> view(ary);
    struct SStep
    {
        float v;
        int index;
    };
    const SStep aStep[] = {{5, 0}, {3, 0}, {8, 2}, {5, 1}, {9, 4}, {1, 0}};
    for (const SStep &s : aStep)
        EXPECT_EQ(view.InsertSorted(&s.v, CompareFloat), s.index) << s.v;
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 3, 5, 5, 8, 9}));
    EXPECT_TRUE(view.FIsSorted(CompareFloat));
    const float v = 4;
    float *p = view.PInsertSorted(&v, CompareFloat);
    EXPECT_EQ(p, &ary.a[2]);
    EXPECT_EQ(ary.count, 7);
}

TEST(FixedAry, RemovalsKeepOrFillFromTheEnd)
{
    CFloat7 ary = Make<7>({10, 11, 12, 13, 14});
    CFixedAryView<float, 7> view(ary);
    view.RemoveFast(1, 2);
    EXPECT_EQ(Values(ary), (std::vector<float>{10, 14, 13}));

    ary = Make<7>({10, 11, 12, 13, 14});
    view.Remove(1, 2);
    EXPECT_EQ(Values(ary), (std::vector<float>{10, 13, 14}));
    view.Remove(0, 0);
    EXPECT_EQ(ary.count, 3);
    view.Remove(1, 2);
    EXPECT_EQ(Values(ary), (std::vector<float>{10}));

    ary = Make<7>({10, 11, 12, 13, 14});
    view.RemoveFast(3, 2);
    EXPECT_EQ(Values(ary), (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(view.Pop(), 12.0f);
    EXPECT_EQ(view.Last(), 11.0f);
    EXPECT_EQ(view.PFromEnd(0), &ary.a[1]);
    EXPECT_EQ(view.PFromEnd(1), &ary.a[0]);
}

TEST(FixedAry, UniqueDropsRepeatsKeepingOrder)
{
    CFloat7 ary = Make<7>({1, 1, 2, 2, 2, 3});
    CFixedAryView<float, 7> view(ary);
    EXPECT_EQ(view.Unique(CompareFloat), 6);
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(view.Unique(CompareFloat), 3);
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 2, 3}));

    ary = Make<7>({1, 2, 1, 3, 2});
    view.UniqueAll(CompareFloat);
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 2, 3}));
    ary = Make<7>({4, 4, 4, 5, 4, 5, 6});
    view.UniqueAll(CompareFloat);
    EXPECT_EQ(Values(ary), (std::vector<float>{4, 5, 6}));
    // An empty array stays empty.
    ary = Make<7>({});
    view.UniqueAll(CompareFloat);
    EXPECT_EQ(ary.count, 0);
}

TEST(FixedAry, AppendsAndInsertsMoveTheCount)
{
    CFloat7 ary{};
    CFixedAryView<float, 7> view(ary);
    CAryView<float> &v = view; // through the table only
    const float f5 = 5, f9 = 9, f1 = 1;
    v.Append(&f5);
    *v.PAppend() = 6;
    const float aSrc[3] = {7, 8, 9};
    v.AppendCopy(2, aSrc);
    EXPECT_EQ(Values(ary), (std::vector<float>{5, 6, 7, 8}));
    v.Clear();
    v.AppendRange(aSrc, aSrc + 3);
    v.AppendN(1, aSrc);
    v.Insert(0, &f1);
    v.Insert(5, &f9);
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 7, 8, 9, 7, 9}));
    EXPECT_EQ(v.SizeBytes(), 24);

    ary = Make<7>({1, 2});
    v.InsertFill(1, 3, &f9);
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 9, 9, 9, 2}));
    v.InsertFill(5, 1, &f5);
    v.InsertFill(0, 0, &f5);
    EXPECT_EQ(Values(ary), (std::vector<float>{1, 9, 9, 9, 2, 5}));
    *v.PInsert(6) = 3;
    EXPECT_EQ(ary.count, 7);

    ary = Make<7>({});
    CAry<float> dyn;
    dyn.Append(4);
    dyn.Append(2);
    v.AppendAry(dyn);
    v.AppendFill(2, &f1);
    float *p = v.PAppendN(2);
    EXPECT_EQ(p, &ary.a[4]);
    EXPECT_EQ(ary.count, 6);
    v.CopyTo(4, 2, aSrc);
    v.FillAt(0, 1, &f9);
    EXPECT_EQ(Values(ary), (std::vector<float>{9, 2, 1, 1, 7, 8}));
    v.SetCount(2);
    EXPECT_EQ(ary.count, 2);
    v.Reserve(100);
    EXPECT_EQ(ary.count, 2);
}

TEST(FixedAry, CapacityFourTableKeepsItsCountAfterFourElements)
{
    CFloat4 ary{};
    CFixedAryView<float, 4> view(ary);
    CAryView<float> &v = view;
    const float aSrc[4] = {1, 2, 3, 4};
    v.AppendCopy(4, aSrc);
    EXPECT_EQ(ary.count, 4);
    EXPECT_EQ(v.Count(), 4);
    EXPECT_FALSE(v.FIsEmpty());
    EXPECT_EQ(v.PData(), ary.a);
    EXPECT_EQ(v.IndexOf(&ary.a[3]), 3);
    EXPECT_TRUE(v.FContains(&ary.a[3]));
    EXPECT_FALSE(v.FContains(ary.a + 4));
    v.Reverse();
    EXPECT_EQ(Values(ary), (std::vector<float>{4, 3, 2, 1}));
}

TEST(FixedAry, SortAndBinarySearchUseTheComparator)
{
    CFloat7 ary = Make<7>({5, -1, 3, 9, 0, 2});
    CFixedAryView<float, 7> view(ary);
    EXPECT_FALSE(view.FIsSorted(CompareFloat));
    view.SortRange(1, 4, CompareFloat);
    EXPECT_EQ(Values(ary), (std::vector<float>{5, -1, 3, 9, 0, 2}));
    view.SortRange(3, 6, CompareFloat);
    EXPECT_EQ(Values(ary), (std::vector<float>{5, -1, 3, 0, 2, 9}));
    view.Sort(CompareFloat);
    EXPECT_EQ(Values(ary), (std::vector<float>{-1, 0, 2, 3, 5, 9}));
    const float key3 = 3, key4 = 4;
    EXPECT_EQ(view.BSearch(&key3, CompareFloat), &ary.a[3]);
    EXPECT_EQ(view.BSearch(&key4, CompareFloat), nullptr);
    EXPECT_EQ(view.BSearchRange(&key3, 0, 3, CompareFloat), nullptr);
    EXPECT_EQ(view.BSearchRange(&key3, 3, 3, CompareFloat), nullptr);
}

TEST(FixedAry, RandomPicksFollowTheGlobalGenerator)
{
    IsaacGlobal().Seed(false);
    CIsaac copy = IsaacGlobal();

    CFloat7 ary = Make<7>({0, 1, 2, 3, 4, 5, 6});
    CFixedAryView<float, 7> view(ary);
    std::vector<float> expected = Values(ary);
    for (int j = 0; j + 1 < 7; ++j) {
        const int k = int(copy.NextU32() % uint32_t(7 - j));
        if (k != 0)
            std::swap(expected[j], expected[j + k]);
    }
    view.Shuffle();
    EXPECT_EQ(Values(ary), expected);

    const int r = int(copy.NextU32() % 7u);
    EXPECT_EQ(view.RandomIndex(), r);
    const int r2 = int(copy.NextU32() % 7u);
    const float picked = ary.a[r2];
    std::vector<float> rest = Values(ary);
    rest.erase(rest.begin() + r2);
    EXPECT_EQ(view.PopRandom(), picked);
    EXPECT_EQ(Values(ary), rest);
    const int r3 = int(copy.NextU32() % 6u);
    EXPECT_EQ(view.PRandom(), &ary.a[r3]);

    // One element: nothing to draw.
    CFloat7 one = Make<7>({42});
    CFixedAryView<float, 7> viewOne(one);
    viewOne.Shuffle();
    EXPECT_EQ(viewOne.PopRandomFast(), 42.0f);
    copy.NextU32(); // the pop's draw
    EXPECT_EQ(one.count, 0);
    // An empty array picks index 0 without drawing or dividing by zero.
    EXPECT_EQ(viewOne.RandomIndex(), 0);
    EXPECT_EQ(IsaacGlobal().NextU32(), copy.NextU32());
}

TEST(FixedAry, NormalizeSumScalesToOne)
{
    CFloat7 ary = Make<7>({1, 1, 2});
    CFixedAryView<float, 7> view(ary);
    view.NormalizeSum();
    EXPECT_EQ(Values(ary), (std::vector<float>{0.25f, 0.25f, 0.5f}));
    // Weights that are all zero have no scale: they stay zero, not NaN.
    CFloat4 zero = Make<4>({0, 0, 0});
    CFixedAryView<float, 4> viewZero(zero);
    viewZero.NormalizeSum();
    EXPECT_EQ(Values(zero), (std::vector<float>{0, 0, 0}));
}
