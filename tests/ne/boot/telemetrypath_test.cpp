#include "ne/boot/telemetrypath.h"
#include "ne/core/str.h"

#include <gtest/gtest.h>
#include <string>

TEST(TelemetryPathParts, CarryTheKeyIdPathAndFullAddressButNoSecret)
{
    CStr astr[kcTelemetryPathPart];
    BuildTelemetryPathParts(astr);
    // The unscrambled sources keep their stored lengths.
    EXPECT_EQ(astr[0].Cch(), 36);
    EXPECT_EQ(astr[1].Cch(), 0);
    const std::string path = astr[2].Psz();
    ASSERT_EQ(path.size(), 7u + 36u + 10u);
    EXPECT_EQ(path.substr(0, 7), "/games/");
    EXPECT_EQ(path.substr(43), "/telemetry");
    const std::string url = astr[3].Psz();
    ASSERT_EQ(url.size(), 24u + path.size());
    EXPECT_EQ(url.substr(0, 8), "https://");
    EXPECT_EQ(url.substr(24), path);
    // Every text is printable: a wrong unscramble shows up as control or high bytes.
    for (const CStr &str : astr)
        for (const char *pch = str.Psz(); *pch; ++pch)
            EXPECT_TRUE(*pch > 0x20 && *pch < 0x7f) << str.Psz();
}
