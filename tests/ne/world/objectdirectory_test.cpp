#include "ne/anim/animation.h"
#include "ne/object/xodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/objectdirectory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ObjectDirectory, FindsByHashAndCollectsAClassRange)
{
    SAnimationData animA;
    animA.m_cid = kcidAnimationData;
    SAnimationData animB;
    animB.m_cid = 1002; // a kind of animation data
    SXoData xo;
    xo.m_cid = kcidXoData;
    SLoadable *apslot[] = {&animA, &xo, nullptr, &animB};
    // Sorted as signed values: the negative hash first.
    const SObjectDirectoryEntry aentry[] = {
        {-5, &apslot[3]}, {3, &apslot[0]}, {8, &apslot[2]}, {40, &apslot[1]}};
    CObjectDirectory dir;
    EXPECT_EQ(dir.PFind(3), nullptr) << "an empty table";
    dir.m_aentry = aentry;
    dir.m_c = 4;
    EXPECT_EQ(dir.PFind(3), &animA);
    EXPECT_EQ(dir.PFind(40), &xo);
    EXPECT_EQ(dir.PFind(uint64_t(int64_t(-5))), &animB);
    EXPECT_EQ(dir.PFind(8), nullptr) << "an empty slot";
    EXPECT_EQ(dir.PFind(9), nullptr);

    SLoadable *apload[4] = {};
    ASSERT_EQ(dir.CollectOfClass(kcidAnimationData, 4, apload), 2);
    EXPECT_EQ(apload[0], &animB);
    EXPECT_EQ(apload[1], &animA);
    EXPECT_EQ(dir.CollectOfClass(kcidAnimationData, 1, apload), 1) << "capacity";
    EXPECT_EQ(dir.CollectOfClass(kcidXoData, 4, apload), 1);
}

} // namespace
