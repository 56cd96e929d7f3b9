#include "tests/support/soundinfo.h"

#include <cfloat>
#include <gtest/gtest.h>

TEST(SoundInfo, NamesEventsAndSoundRecordsAreFoundOnlyWhileTheirTableIsCurrent)
{
    {
        STestSoundInfo info({{0x30, 3}, {0x10, 1}}, {{3, 9, 1}, {1, 0, 0}});
        info.m_asound = {{0x30, 250.0f, 1}, {0x10, 80.0f, 0}};
        info.Bind();
        EXPECT_EQ(SoundIdFromHash(0x10), 1u);
        EXPECT_EQ(SoundIdFromHash(0x30), 3u);
        EXPECT_EQ(SoundIdFromHash(0x20), 0u);
        EXPECT_EQ(SoundIdFromHash(~0ull), 0u);
        ASSERT_NE(PSoundEventInfo(3), nullptr);
        EXPECT_EQ(PSoundEventInfo(3)->m_idStop, 9u);
        EXPECT_EQ(PSoundEventInfo(3)->m_fLooping, 1u);
        EXPECT_EQ(PSoundEventInfo(2), nullptr);
        EXPECT_EQ(SoundInfoRecord(0x30).m_radius, 250.0f);
        EXPECT_EQ(SoundInfoCulled(0x30), 1);
        EXPECT_EQ(SoundInfoCulled(0x10), 0);
        EXPECT_EQ(SoundInfoFind(~0ull), nullptr);
        const SSoundInfoData::SSoundEntry entryMissing = SoundInfoRecord(0x20);
        EXPECT_EQ(entryMissing.m_hash, 0x20u);
        EXPECT_EQ(entryMissing.m_radius, FLT_MAX);

        // A damaged count reads as an empty list.
        info.m_info.m_listname.m_c = -5;
        EXPECT_EQ(SoundIdFromHash(0x10), 0u);
    }
    EXPECT_EQ(g_psoundinfo, nullptr);
    EXPECT_EQ(SoundIdFromHash(0x10), 0u);
    EXPECT_EQ(SoundInfoFind(0x10), nullptr);
    EXPECT_EQ(SoundInfoCulled(0x10), 0);
}
