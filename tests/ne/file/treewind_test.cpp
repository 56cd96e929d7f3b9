#include "ne/file/treewind.h"
#include "ne/gfx/frameuploadring.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

using STreeWindFixture = SWorldObjectsFixture;

} // namespace

TEST_F(STreeWindFixture, UnknownPresetsGetTheDefaultAndEachPresetIsCopiedOncePerFrame)
{
    g_treewindpresettable.InitDefaults();
    g_treewindpresettable.BeginFrame();
    const float *pflDefault = nullptr;
    EXPECT_FALSE(g_treewindpresettable.FFindParams(0x1234, &pflDefault));
    ASSERT_NE(pflDefault, nullptr);
    for (int i = 0; i < kcflTreeWindParams; ++i)
        EXPECT_EQ(pflDefault[i], (i == 0 || i == 4 || i == 9) ? 1.0f : 0.0f) << i;

    auto *pdata = static_cast<STreeWindPresetData *>(PvCreateClassInstance(kcidTreeWindPresetData, nullptr));
    ASSERT_NE(pdata, nullptr);
    pdata->m_nameid = 0xABCD;
    for (int i = 0; i < kcflTreeWindParams; ++i)
        pdata->m_aflParams[i] = float(i) + 0.5f;
    CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
    m_aploTop.push_back(plo);
    ASSERT_EQ(plo->ClassId(), kcidTreeWindPreset);

    const float *pflFirst = nullptr;
    const float *pflSecond = nullptr;
    ASSERT_TRUE(g_treewindpresettable.FFindParams(0xABCD, &pflFirst));
    ASSERT_TRUE(g_treewindpresettable.FFindParams(0xABCD, &pflSecond));
    EXPECT_EQ(pflFirst, pflSecond);
    EXPECT_EQ(pflFirst[17], 17.5f);

    g_treewindpresettable.BeginFrame();
    g_frameuploadring.BeginFrame();
    const float *pflNext = nullptr;
    ASSERT_TRUE(g_treewindpresettable.FFindParams(0xABCD, &pflNext));
    EXPECT_NE(pflNext, pflFirst);
    EXPECT_EQ(pflNext[3], 3.5f);

    DestroyAll();
    const float *pflGone = nullptr;
    EXPECT_FALSE(g_treewindpresettable.FFindParams(0xABCD, &pflGone));
}
