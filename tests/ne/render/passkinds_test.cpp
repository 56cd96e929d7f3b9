#include "ne/render/commandcontext.h"
#include "ne/render/passkinds.h"
#include "ne/render/renderview.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(PassKinds, ChunkSizeByPassKind)
{
    const struct
    {
        int passk, cItem;
    } kaCase[] = {{9, 350},   {10, 350},  {11, 350},  {12, 350},  {66, 350}, {37, 200}, {41, 200},
                  {46, 2000}, {47, 2000}, {54, 2000}, {13, 1000}, {0, 1000}, {68, 1000}};
    for (const auto &c : kaCase)
        EXPECT_EQ(PassChunkSize(c.passk), c.cItem) << c.passk;
}

TEST(PassKinds, ChunksAreEvenedOverTheRange)
{
    const struct
    {
        int cItem, cChunk, cEven;
    } kaCase[] = {{1000, 1000, 1000}, {1001, 1000, 501}, {2500, 1000, 834}, {700, 350, 351}, {10, 350, 350}};
    for (const auto &c : kaCase)
        EXPECT_EQ(EvenedChunkSize(c.cItem, c.cChunk), c.cEven) << c.cItem;
}

TEST(PassKinds, RunMaskBySet)
{
    EXPECT_EQ(PassRunMask(5), 0x7fff0000u);
    EXPECT_EQ(PassRunMask(65), 0x7fff0000u);
    EXPECT_EQ(PassRunMask(37), 0xffff0000u);
    EXPECT_EQ(PassRunMask(13), 0xffff800000000000u);
}

struct SKeyRun
{
    std::vector<uint64_t> akey;
    CRenderView view;
    SItemRun run = {};

    explicit SKeyRun(std::vector<uint64_t> akeyIn) : akey(static_cast<std::vector<uint64_t> &&>(akeyIn))
    {
        view.m_akey = akey.data();
        run.pview = &view;
        run.first = 0;
        run.end = int32_t(akey.size());
    }
};

TEST(PassKinds, MaskedRunEndFindNeverSplitsARun)
{
    constexpr uint64_t A = 1ull << 60, B = 2ull << 60, C = 3ull << 60;
    SKeyRun keys({A, A, B, B, B, C});
    const struct
    {
        int offset, iOut;
    } kaCase[] = {{3, 2}, {1, 2}, {4, 2}, {5, 5}, {2, 2}};
    for (const auto &c : kaCase) {
        int iOut = -1;
        MaskedRunEndFind(keys.run, 13, c.offset, &iOut);
        EXPECT_EQ(iOut, c.iOut) << c.offset;
    }
    // Within a range starting later the boundary is absolute.
    keys.run.first = 2;
    int iOut = -1;
    MaskedRunEndFind(keys.run, 13, 1, &iOut);
    EXPECT_EQ(iOut, 5);
}

TEST(PassKinds, AllEqualKeysMoveAnyBoundaryToTheEnd)
{
    SKeyRun keys({7, 8, 9, 10}); // equal under the default mask
    for (int offset = 0; offset < 4; ++offset) {
        int iOut = -1;
        MaskedRunEndFind(keys.run, 13, offset, &iOut);
        EXPECT_EQ(iOut, 4);
    }
}

TEST(PassKinds, DrawSortedItemRunsDrawsOneCallPerRun)
{
    constexpr uint64_t A = 1ull << 60, B = 2ull << 60;
    SKeyRun keys({A | 1, A | 2, B | 3, A | 4});
    CCommandContext ctx;
    keys.run.pctx = &ctx;
    DrawSortedItemRunsCallback(&keys.run);
    ASSERT_EQ(ctx.m_acmd.size(), 3u);
    const uint64_t aRange[3][2] = {{0, 2}, {2, 3}, {3, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ctx.m_acmd[i].kind, GPUCMDK_DrawRun);
        EXPECT_EQ(ctx.m_acmd[i].au[0], aRange[i][0]);
        EXPECT_EQ(ctx.m_acmd[i].au[1], aRange[i][1]);
    }
    EXPECT_EQ(keys.run.first, 3);
    EXPECT_EQ(keys.run.end, 4);
}

} // namespace
