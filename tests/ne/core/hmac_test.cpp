#include "ne/core/hmac.h"
#include "tests/ne/core/hexdigest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using qmtest::HexOf;
using qmtest::PbOf;

// The test cases of RFC 2202.
TEST(HmacSha1, MatchesRfc2202)
{
    std::string strKey4;
    for (int i = 1; i <= 25; ++i)
        strKey4.push_back(char(i));
    struct SCase
    {
        std::string strKey;
        std::string strData;
        const char *pszMac;
    };
    const SCase aCase[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {strKey4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const SCase &c : aCase) {
        uint8_t ab[kcbHmacSha1] = {};
        ASSERT_TRUE(
            HmacSha1(int(c.strKey.size()), PbOf(c.strKey), int(c.strData.size()), PbOf(c.strData), ab));
        EXPECT_EQ(HexOf(ab, kcbHmacSha1), c.pszMac) << c.strData;
    }
}

// A refused call says so and leaves the caller's output alone.
TEST(HmacSha1, InvalidArgumentsFailAndKeepOutput)
{
    uint8_t ab[kcbHmacSha1];
    std::memset(ab, 0x5a, sizeof(ab));
    EXPECT_FALSE(HmacSha1(-1, PbOf("k"), 1, PbOf("d"), ab));
    EXPECT_FALSE(HmacSha1(1, nullptr, 1, PbOf("d"), ab));
    EXPECT_FALSE(HmacSha1(1, PbOf("k"), 4, nullptr, ab));
    EXPECT_FALSE(HmacSha1(1, PbOf("k"), 1, PbOf("d"), nullptr));
    for (uint8_t b : ab)
        EXPECT_EQ(b, 0x5a);
    // Empty key and data are valid and may come as null.
    EXPECT_TRUE(HmacSha1(0, nullptr, 0, nullptr, ab));
    EXPECT_EQ(HexOf(ab, kcbHmacSha1), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
}
