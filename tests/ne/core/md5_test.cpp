#include "ne/core/md5.h"
#include "tests/ne/core/hexdigest.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qmtest::HexOf;
using qmtest::PbOf;

namespace {

std::string Md5Hex(const std::string &strMsg, int cbPiece)
{
    SMd5Context ctx;
    EXPECT_EQ(Md5Init(&ctx), 0);
    for (size_t ib = 0; ib < strMsg.size(); ib += size_t(cbPiece))
        Md5Update(&ctx, PbOf(strMsg) + ib, uint32_t(std::min(strMsg.size() - ib, size_t(cbPiece))));
    uint8_t ab[kcbMd5Digest];
    Md5Final(&ctx, ab);
    return HexOf(ab, kcbMd5Digest);
}

} // namespace

// The test suite of RFC 1321, whole and in pieces of 1, 63, 64 and 65 bytes.
TEST(Md5, MatchesRfcSuiteWholeAndInPieces)
{
    struct SCase
    {
        std::string strMsg;
        const char *pszDigest;
    };
    const SCase aCase[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Padding edges: one final block, two final blocks, whole blocks.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const SCase &c : aCase) {
        for (int cbPiece : {1 << 30, 1, 63, 64, 65})
            EXPECT_EQ(Md5Hex(c.strMsg, cbPiece), c.pszDigest) << c.strMsg.size() << " bytes by " << cbPiece;
    }
}

// The bit count carries from the low word into the high one.
TEST(Md5, BitCountCarriesIntoHighWord)
{
    SMd5Context ctx;
    Md5Init(&ctx);
    ctx.count[0] = 0xFFFFFFF8u; // 2^32 - 8 bits: the buffer offset is 63
    ctx.count[1] = 0;
    static const uint8_t s_ab[3] = {1, 2, 3};
    Md5Update(&ctx, s_ab, 3);
    EXPECT_EQ(ctx.count[0], 16u);
    EXPECT_EQ(ctx.count[1], 1u);
}

// The block step reads its input at any address.
TEST(Md5, TransformOfUnalignedBlockMatchesAligned)
{
    alignas(16) uint8_t abBuf[kcbMd5Block + 1];
    for (int i = 0; i < int(sizeof(abBuf)); ++i)
        abBuf[i] = uint8_t(i * 7 + 1);
    alignas(16) uint8_t abAligned[kcbMd5Block];
    std::memcpy(abAligned, abBuf + 1, kcbMd5Block);

    SMd5Context ctxA, ctxB;
    Md5Init(&ctxA);
    Md5Init(&ctxB);
    Md5Transform(&ctxA, abAligned);
    Md5Transform(&ctxB, abBuf + 1);
    EXPECT_EQ(std::memcmp(ctxA.state, ctxB.state, sizeof(ctxA.state)), 0);
}
