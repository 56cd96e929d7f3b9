#include "ne/core/sha1.h"
#include "tests/ne/core/hexdigest.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qmtest::HexOf;
using qmtest::PbOf;

namespace {

// Digest of the message fed in pieces whose sizes cycle through the list.
std::string Sha1Hex(const std::string &strMsg, const std::vector<int> &vcbPiece)
{
    SSha1Context ctx;
    EXPECT_EQ(Sha1Reset(&ctx), kSha1Success);
    size_t ib = 0;
    for (size_t iPiece = 0; ib < strMsg.size(); ++iPiece) {
        const size_t cb = std::min(strMsg.size() - ib, size_t(vcbPiece[iPiece % vcbPiece.size()]));
        EXPECT_EQ(Sha1Input(&ctx, PbOf(strMsg) + ib, int(cb)), kSha1Success);
        ib += cb;
    }
    uint8_t ab[kcbSha1Digest];
    EXPECT_EQ(Sha1Result(&ctx, ab), kSha1Success);
    return HexOf(ab, kcbSha1Digest);
}

std::string Repeat(const std::string &str, int c)
{
    std::string strOut;
    for (int i = 0; i < c; ++i)
        strOut += str;
    return strOut;
}

} // namespace

// The test suite of RFC 3174 and the empty message of FIPS 180-1, whole and
// in pieces that straddle block and padding boundaries.
TEST(Sha1, MatchesPublishedVectorsWholeAndInPieces)
{
    struct SCase
    {
        std::string strMsg;
        const char *pszDigest;
    };
    const SCase aCase[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {Repeat("0123456701234567012345670123456701234567012345670123456701234567", 10),
         "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
    };
    const std::vector<std::vector<int>> avvcbPiece = {{1 << 30}, {1}, {63}, {64, 65}, {7, 55, 1, 129}};
    for (const SCase &c : aCase) {
        for (const std::vector<int> &vcb : avvcbPiece)
            EXPECT_EQ(Sha1Hex(c.strMsg, vcb), c.pszDigest)
                << c.strMsg.size() << " bytes, first piece " << vcb[0];
    }
}

// 55 bytes leave room for the length in the last block; 56 need a second.
TEST(Sha1, PaddingAtTheBlockEdge)
{
    EXPECT_EQ(Sha1Hex(std::string(55, 'a'), {55}), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
    EXPECT_EQ(Sha1Hex(std::string(56, 'a'), {56}), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
    EXPECT_EQ(Sha1Hex(std::string(64, 'a'), {64}), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

TEST(Sha1, ResultTwiceGivesTheSameDigest)
{
    SSha1Context ctx;
    Sha1Reset(&ctx);
    Sha1Input(&ctx, PbOf("abc"), 3);
    uint8_t ab1[kcbSha1Digest], ab2[kcbSha1Digest];
    ASSERT_EQ(Sha1Result(&ctx, ab1), kSha1Success);
    ASSERT_EQ(Sha1Result(&ctx, ab2), kSha1Success);
    EXPECT_EQ(HexOf(ab2, kcbSha1Digest), HexOf(ab1, kcbSha1Digest));
}

TEST(Sha1, InputAfterResultCorruptsUntilReset)
{
    SSha1Context ctx;
    Sha1Reset(&ctx);
    uint8_t ab[kcbSha1Digest];
    ASSERT_EQ(Sha1Result(&ctx, ab), kSha1Success);
    EXPECT_EQ(Sha1Input(&ctx, PbOf("x"), 1), kSha1StateError);
    EXPECT_EQ(Sha1Input(&ctx, PbOf("x"), 1), kSha1StateError);
    EXPECT_EQ(Sha1Result(&ctx, ab), kSha1StateError);
    // An empty input is a success whatever the state.
    EXPECT_EQ(Sha1Input(&ctx, nullptr, 0), kSha1Success);

    ASSERT_EQ(Sha1Reset(&ctx), kSha1Success);
    ASSERT_EQ(Sha1Input(&ctx, PbOf("abc"), 3), kSha1Success);
    ASSERT_EQ(Sha1Result(&ctx, ab), kSha1Success);
    EXPECT_EQ(HexOf(ab, kcbSha1Digest), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, NullArgumentsAreRefused)
{
    SSha1Context ctx;
    uint8_t ab[kcbSha1Digest];
    EXPECT_EQ(Sha1Reset(nullptr), kSha1Null);
    Sha1Reset(&ctx);
    EXPECT_EQ(Sha1Input(nullptr, PbOf("a"), 1), kSha1Null);
    EXPECT_EQ(Sha1Input(&ctx, nullptr, 1), kSha1Null);
    EXPECT_EQ(Sha1Result(nullptr, ab), kSha1Null);
    EXPECT_EQ(Sha1Result(&ctx, nullptr), kSha1Null);
}

// A message reaching 2^64 bits is refused at once, not reported as a success,
// and the context stays spoilt.
TEST(Sha1, OverlongMessageFailsAndStaysCorrupted)
{
    SSha1Context ctx;
    Sha1Reset(&ctx);
    ctx.m_cbitLow = 0xFFFFFFF0u;
    ctx.m_cbitHigh = 0xFFFFFFFFu;
    EXPECT_EQ(Sha1Input(&ctx, PbOf("a"), 1), kSha1Success); // 2^64 - 8 bits
    EXPECT_EQ(Sha1Input(&ctx, PbOf("b"), 1), kSha1Null);
    EXPECT_EQ(Sha1Input(&ctx, PbOf("c"), 1), kSha1Null);
    uint8_t ab[kcbSha1Digest];
    EXPECT_EQ(Sha1Result(&ctx, ab), kSha1Null);
}
