#include "ne/core/namedint.h"
#include "ne/sound/soundpackages.h"

#include <gtest/gtest.h>

namespace {

// Nothing but its static initialiser writes the record, so what a test sees was set before main.
TEST(SoundPackages, DownloadedPackageIsSetBeforeMain)
{
    EXPECT_STREQ(g_namedintSoundPackageDownloaded.m_name.Psz(), "downloaded.sprig");
    EXPECT_EQ(g_namedintSoundPackageDownloaded.m_value, 0);
    EXPECT_GE(g_namedintSoundPackageDownloaded.m_name.CRef(), 1); // a counted copy, not a literal
}

} // namespace
