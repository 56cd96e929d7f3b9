#include "ne/online/telemetry.h"

#include <gtest/gtest.h>

TEST(GameTelemetry, EndpointTextsOutliveTheCallersStrings)
{
    CGameTelemetry telemetry;
    {
        CStr astr[4] = {CStr("key-id"), CStr("secret"), CStr("/games/x/telemetry"),
                        CStr("https://h/games/x/telemetry")};
        telemetry.SetEndpoint(astr[0], astr[1], astr[2], astr[3]);
    }
    EXPECT_STREQ(telemetry.m_strKeyId.Psz(), "key-id");
    EXPECT_STREQ(telemetry.m_strSigningSecret.Psz(), "secret");
    EXPECT_STREQ(telemetry.m_strSignedResource.Psz(), "/games/x/telemetry");
    EXPECT_STREQ(telemetry.m_strUploadUrl.Psz(), "https://h/games/x/telemetry");
    EXPECT_FALSE(telemetry.m_fEnabled);
}
