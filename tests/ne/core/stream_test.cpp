#include "ne/core/stream.h"

#include <gtest/gtest.h>
#include <string>

TEST(MemInStream, SizeTellAndUngetFollowTheBytesConsumed)
{
    const char s_szText[] = "abc";
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(3, s_szText, false, 0);
    EXPECT_EQ(stream.Size(), 3u);
    EXPECT_EQ(stream.ReadU8(), 'a');
    EXPECT_EQ(stream.Tell(), 1u);
    EXPECT_EQ(stream.ReadU8(), 'b');
    stream.UngetByte();
    EXPECT_EQ(stream.Tell(), 1u);
    EXPECT_EQ(stream.ReadU8(), 'b');
    EXPECT_EQ(stream.ReadU8(), 'c');
    EXPECT_FALSE(stream.FError());
    EXPECT_EQ(stream.Size(), 3u);

    // Past the end: 0 and the sticky error flag.
    EXPECT_EQ(stream.ReadU8(), 0);
    EXPECT_TRUE(stream.FError());
    EXPECT_EQ(stream.ReadU8(), 0);
    EXPECT_EQ(stream.Tell(), 3u);
}

TEST(MemInStream, ShortReadReturnsTheCountWithoutError)
{
    const char s_szText[] = "abcd";
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(4, s_szText, false, 0);
    char ach[10] = {};
    EXPECT_EQ(stream.Read(10, ach), 4u);
    EXPECT_EQ(std::string(ach, 4), "abcd");
    EXPECT_FALSE(stream.FError());

    stream.Close();
    stream.SetBlock(2, s_szText, false, 0);
    EXPECT_EQ(stream.Read(1, nullptr), 1u);
    EXPECT_EQ(stream.ReadU8(), 'b');
    EXPECT_EQ(stream.Size(), 2u);
}

TEST(Stream, FlagsKeepExactlyOneByteOrder)
{
    const struct
    {
        uint32_t grfIn;
        uint32_t grfOut;
        uint8_t fSwap;
    } s_acase[] = {
        {0, kfStreamLittleEndian, 0},
        {kfStreamBigEndian | kfStreamLittleEndian, kfStreamLittleEndian, 0},
        {kfStreamBigEndian, kfStreamBigEndian, 1},
        {kgrfStreamDefault, kgrfStreamDefault, 0},
    };
    for (const auto &c : s_acase) {
        CMemInStream streamIn(c.grfIn);
        EXPECT_EQ(streamIn.m_grf, c.grfOut) << c.grfIn;
        EXPECT_EQ(streamIn.m_fSwap, c.fSwap) << c.grfIn;
    }
    // Writer-only options never reach an input stream.
    CMemInStream streamIn(kfStreamLittleEndian | 0x8 | 0x20 | 0x100);
    EXPECT_EQ(streamIn.m_grf, kfStreamLittleEndian);
}

TEST(OutStream, WriteSkipsEmptyRunsAndWriteU8TakesTheLowByte)
{
    class CCollect final : public COutStream
    {
    public:
        CCollect() : COutStream(0) {}
        int32_t Position() override { return int32_t(m_str.size()); }
        void Append(int32_t cb, const void *pv) override
        {
            ++m_cAppend;
            m_str.append(static_cast<const char *>(pv), size_t(cb));
        }
        std::string m_str;
        int m_cAppend = 0;
    };
    CCollect stream;
    stream.Write(0, "x");
    stream.Write(-3, "x");
    EXPECT_EQ(stream.m_cAppend, 0);
    stream.Write(2, "ab");
    stream.WriteU8(0x163);
    EXPECT_EQ(stream.m_str, "abc");
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.m_grf, kfStreamLittleEndian);
}
