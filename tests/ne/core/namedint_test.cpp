#include "ne/core/namedint.h"

#include <gtest/gtest.h>

namespace {

TEST(NamedInt, InitTakesCountedCopyOfText)
{
    char ach[] = "downloaded.sprig";
    SNamedInt namedint;
    namedint.Init(ach, 7);
    ach[0] = 'X'; // the record keeps its own copy
    EXPECT_STREQ(namedint.m_name.Psz(), "downloaded.sprig");
    EXPECT_NE(namedint.m_name.Psz(), ach);
    EXPECT_EQ(namedint.m_name.CRef(), 1);
    EXPECT_EQ(namedint.m_value, 7);
}

TEST(NamedInt, NullOrEmptyTextGivesSharedEmptyString)
{
    const CStr strEmpty;
    for (const char *psz : {static_cast<const char *>(nullptr), ""}) {
        SNamedInt namedint;
        namedint.Init("old", 1);
        namedint.Init(psz, -3);
        EXPECT_STREQ(namedint.m_name.Psz(), "");
        EXPECT_EQ(namedint.m_name.Psz(), strEmpty.Psz());
        EXPECT_EQ(namedint.m_value, -3);
    }
}

TEST(NamedInt, InitFromItsOwnNameKeepsTheText)
{
    SNamedInt namedint;
    namedint.Init("self", 1);
    namedint.Init(namedint.m_name.Psz(), 2);
    EXPECT_STREQ(namedint.m_name.Psz(), "self");
}

} // namespace
