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

namespace {

// An output stream that keeps what it is given.
class CCollect final : public COutStream
{
public:
    explicit CCollect(uint32_t grf = 0) : COutStream(grf) {}
    int32_t Position() override { return int32_t(m_str.size()); }
    void Append(int32_t cb, const void *pv) override
    {
        ++m_cAppend;
        m_str.append(static_cast<const char *>(pv), size_t(cb));
    }
    std::string m_str;
    int m_cAppend = 0;
};

} // namespace

TEST(OutStream, WriteSkipsEmptyRunsAndWriteU8TakesTheLowByte)
{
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

TEST(InStream, ReadsValuesInEitherByteOrder)
{
    const uint8_t ab[] = {1, 2, 3, 4, 5, 6, 7, 8};
    CMemInStream little(kgrfStreamDefault);
    little.SetBlock(sizeof(ab), ab, false, 0);
    EXPECT_EQ(little.ReadU32(), 0x04030201u);
    EXPECT_EQ(little.ReadU32(), 0x08070605u);
    CMemInStream big(kgrfStreamDefault);
    big.SetBlock(sizeof(ab), ab, false, 0);
    big.SetByteOrder(true);
    EXPECT_EQ(big.ReadU64(), 0x0102030405060708ull);
    big.SetByteOrder(false);
    EXPECT_EQ(big.m_grf & (kfStreamBigEndian | kfStreamLittleEndian), kfStreamLittleEndian);

    CMemInStream three(kgrfStreamDefault);
    three.SetBlock(3, ab, false, 0);
    EXPECT_EQ(three.ReadU24(), 0x030201u);
    EXPECT_FALSE(three.FError());
    // Two bytes left: they come first, zeros after, and the error sticks.
    CMemInStream shortRead(kgrfStreamDefault);
    shortRead.SetBlock(2, ab + 2, false, 0);
    EXPECT_EQ(shortRead.ReadU32(), 0x0403u);
    EXPECT_TRUE(shortRead.FError());
    EXPECT_EQ(shortRead.ReadU16(), 0u);

    const uint8_t abGuard[] = {0x13, 0xad, 0xdb, 0xba, 0x00, 0x00, 0x80, 0x3f};
    CMemInStream guard(kgrfStreamDefault);
    guard.SetBlock(sizeof(abGuard), abGuard, false, 0);
    EXPECT_EQ(guard.PeekByte(), 0x13);
    EXPECT_TRUE(guard.FReadTag(0));
    EXPECT_EQ(guard.ReadFloat(), 1.0f);
    EXPECT_EQ(guard.PeekByte(), -1);
}

TEST(InStream, StringsAreBoundedByTheBytesLeft)
{
    const uint8_t abText[] = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0};
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(sizeof(abText), abText, false, 0);
    EXPECT_STREQ(stream.ReadString().Psz(), "abc");
    EXPECT_STREQ(stream.ReadString().Psz(), "");
    EXPECT_FALSE(stream.FError());
    // A length of 4 GiB - 1 over two bytes of text.
    const uint8_t abHuge[] = {0xff, 0xff, 0xff, 0xff, 'x', 'y'};
    CMemInStream huge(kgrfStreamDefault);
    huge.SetBlock(sizeof(abHuge), abHuge, false, 0);
    EXPECT_STREQ(huge.ReadString().Psz(), "xy");
    EXPECT_TRUE(huge.FError());

    uint8_t ab[10];
    CMemInStream bytes(kgrfStreamDefault);
    bytes.SetBlock(4, abText, false, 0);
    bytes.ReadBytes(sizeof(ab), ab);
    EXPECT_TRUE(bytes.FError());
    EXPECT_EQ(ab[0], 3);
    EXPECT_EQ(ab[9], 0);
    EXPECT_STREQ(PathFileName("a\\b/c.tex"), "c.tex");
    EXPECT_STREQ(PathExtension("a.b/c.tex"), ".tex");
    EXPECT_STREQ(PathExtension("abc"), "");
}

TEST(OutStream, WritesWhatTheInputStreamReadsInBothByteOrders)
{
    for (const uint32_t grf : {kgrfStreamDefault, kfStreamBigEndian | kfStreamPacked}) {
        CCollect out(grf);
        out.WriteU16(0x1234);
        out.WriteU24(0x56789a);
        out.WriteU32(0xdeadbeef);
        out.WriteU64(0x0102030405060708ull);
        out.WriteFloat(-2.5f);
        out.WriteTag(0x55);
        out.WriteString("text");
        out.WriteString(nullptr);
        out.WriteLength(300);
        CMemInStream in(kgrfStreamDefault);
        in.SetBlock(out.m_str.size(), out.m_str.data(), false, 0);
        in.SetByteOrder((grf & kfStreamBigEndian) != 0);
        EXPECT_EQ(in.ReadU16(), 0x1234u);
        EXPECT_EQ(in.ReadU24(), 0x56789au);
        EXPECT_EQ(in.ReadU32(), 0xdeadbeefu);
        EXPECT_EQ(in.ReadU64(), 0x0102030405060708ull);
        EXPECT_EQ(in.ReadFloat(), -2.5f);
        EXPECT_TRUE(in.FReadTag(0x55));
        EXPECT_STREQ(in.ReadString().Psz(), "text");
        EXPECT_STREQ(in.ReadString().Psz(), "");
        EXPECT_EQ(in.ReadU8(), 300u & 0xff);
        EXPECT_FALSE(in.FError());
        EXPECT_EQ(in.Tell(), in.Size());
    }
}
