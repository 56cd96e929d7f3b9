#include "ne/core/strary.h"
#include "ne/core/stream.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"

#include <cstring>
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

TEST(InStream, VectorsAndTransformsFillTheUnstoredLanes)
{
    CPagedOutStream out(kgrfStreamDefault, MEMK_FileIO);
    for (int i = 1; i <= 16; ++i)
        out.WriteFloat(float(i));
    uint8_t ab[64];
    ASSERT_EQ(out.m_buf.CopyOut(ab, sizeof(ab), 0), 64);
    CMemInStream in(kgrfStreamDefault);
    in.SetBlock(sizeof(ab), ab, false, 0);
    SVec4 vec3, vec4;
    in.ReadVector3(&vec3);
    EXPECT_EQ(vec3.w, 3.0f);
    in.ReadVector4(&vec4);
    EXPECT_EQ(vec4.x, 4.0f);
    EXPECT_EQ(vec4.w, 7.0f);
    float afl[3];
    in.ReadPoint(afl);
    EXPECT_EQ(afl[2], 10.0f);
    EXPECT_FALSE(in.FError());
}

TEST(OutStream, PackedFormsReadBackAndUnpackedFormsCarryTheFourthLane)
{
    SXform xf = {};
    for (int iRow = 0; iRow < 4; ++iRow)
        xf.row[iRow] = {float(iRow * 3 + 1), float(iRow * 3 + 2), float(iRow * 3 + 3), 9.0f};
    CPagedOutStream packed(kgrfStreamDefault, MEMK_FileIO);
    packed.WriteMat44(xf);
    packed.WritePoint(1, 2, 3);
    EXPECT_EQ(packed.Position(), 60);
    uint8_t ab[80];
    packed.m_buf.CopyOut(ab, sizeof(ab), 0);
    CMemInStream in(kgrfStreamDefault);
    in.SetBlock(48, ab, false, 0);
    SXform xfRead;
    in.ReadMatrix34(&xfRead);
    EXPECT_EQ(xfRead.row[1].x, 4.0f);
    EXPECT_EQ(xfRead.row[2].z, 9.0f);
    EXPECT_EQ(xfRead.row[2].w, 0.0f);
    EXPECT_EQ(xfRead.row[3].x, 10.0f);
    EXPECT_EQ(xfRead.row[3].w, 1.0f);

    CPagedOutStream loose(kfStreamLittleEndian, MEMK_FileIO);
    loose.WritePoint(1, 2, 3);
    loose.WriteDirection(1, 2, 3);
    loose.WriteLength(300);
    EXPECT_EQ(loose.Position(), 36);
    float aflPoint[2];
    loose.m_buf.CopyOut(&aflPoint[0], 4, 12);
    loose.m_buf.CopyOut(&aflPoint[1], 4, 28);
    EXPECT_EQ(aflPoint[0], 1.0f);
    EXPECT_EQ(aflPoint[1], 0.0f);
    uint8_t abLen[4];
    loose.m_buf.CopyOut(abLen, 4, 32);
    EXPECT_EQ(abLen[0], 0x2c);
    EXPECT_EQ(abLen[1], 0x01);
}

TEST(PagedOutStream, PagesFillInOrderAndWriteAtNeverExtends)
{
    CPagedOutStream out(kgrfStreamDefault, MEMK_FileIO);
    std::string strPage(CPagedBuffer::kcbPage, 'a');
    for (int i = 0; i < CPagedBuffer::kcbPage; ++i)
        strPage[size_t(i)] = char('a' + i % 26);
    out.Write(int32_t(strPage.size()), strPage.data());
    EXPECT_EQ(out.m_buf.m_arypage.C(), 1);
    out.Write(4, "XYZW");
    EXPECT_EQ(out.m_buf.m_arypage.C(), 2);
    EXPECT_EQ(out.m_acbMemk[MEMK_FileIO], uint64_t(CPagedBuffer::kcbPage) + 4);

    char ach[10];
    ASSERT_EQ(out.m_buf.CopyOut(ach, 10, CPagedBuffer::kcbPage - 6), 10);
    EXPECT_EQ(std::string(ach, 10), strPage.substr(strPage.size() - 6) + "XYZW");
    EXPECT_EQ(out.m_buf.CopyOut(ach, 10, out.Position()), 0);

    // Across the page boundary, in place; past the end, nothing.
    out.WriteAt(CPagedBuffer::kcbPage - 1, 2, "12");
    out.WriteAt(out.Position() - 1, 2, "!!");
    out.WriteAt(-1, 1, "!");
    out.m_buf.CopyOut(ach, 5, CPagedBuffer::kcbPage - 1);
    EXPECT_EQ(std::string(ach, 5), "12YZW");
    EXPECT_EQ(out.Position(), CPagedBuffer::kcbPage + 4);

    out.Reset();
    EXPECT_EQ(out.Position(), 0);
    EXPECT_EQ(out.m_buf.m_arypage.C(), 1);
    EXPECT_EQ(out.m_acbMemk[MEMK_FileIO], 0u);
    out.Write(3, "abc");
    out.m_buf.CopyOut(ach, 3, 0);
    EXPECT_EQ(std::string(ach, 3), "abc");
}

TEST(MemOutStream, AWriteThatDoesNotFitSetsOverflowAndWritesNothing)
{
    uint8_t ab[8] = {};
    CMemOutStream out(kgrfStreamDefault);
    out.Write(4, "none"); // no block yet
    EXPECT_EQ(out.m_fOverflow, 0);
    out.SetBlock(sizeof(ab), ab, false);
    out.Write(6, "abcdef");
    EXPECT_EQ(out.Position(), 6);
    out.Write(4, "ghij");
    EXPECT_EQ(out.m_fOverflow, 1);
    EXPECT_EQ(out.Position(), 6);
    out.Write(2, "gh");
    EXPECT_EQ(out.Position(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(ab), 8), "abcdefgh");
    out.Write(0, "x");
    EXPECT_EQ(out.Position(), 8);

    // Re-pointed at the head of the same block after a reset.
    out.Reset();
    EXPECT_EQ(out.m_fOverflow, 0);
    out.SetBlock(4, ab, false);
    out.WriteU32(0x44434241);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(ab), 8), "ABCDefgh");
    EXPECT_EQ(out.m_fOverflow, 0);
}

namespace {

// Packs text the way the string-list writer does: literals only.
std::string PackedLiterals(const std::string &strRaw)
{
    std::string strPacked;
    for (size_t ib = 0; ib < strRaw.size(); ib += 8) {
        const size_t cb = strRaw.size() - ib < 8 ? strRaw.size() - ib : 8;
        strPacked += char((1u << cb) - 1);
        strPacked += strRaw.substr(ib, cb);
    }
    return strPacked;
}

std::string StringListBytes(int32_t cstr, const std::string &strPacked, int32_t cbRaw)
{
    CPagedOutStream out(kgrfStreamDefault, MEMK_FileIO);
    out.WriteU32(uint32_t(cstr));
    out.WriteU32(uint32_t(strPacked.size()));
    out.WriteU32(uint32_t(cbRaw));
    out.Write(int32_t(strPacked.size()), strPacked.data());
    std::string str(size_t(out.Position()), '\0');
    out.m_buf.CopyOut(str.data(), out.Position(), 0);
    return str;
}

} // namespace

TEST(InStream, StringListKeepsEmptyEntriesInStoredOrder)
{
    const std::string strRaw("ab\0\0c\0", 6);
    const std::string strBytes = StringListBytes(3, PackedLiterals(strRaw), 6);
    CStrAry ary;
    ary.Append(CStr("stale"));
    CMemInStream in(kgrfStreamDefault);
    in.SetBlock(strBytes.size(), strBytes.data(), false, 0);
    in.ReadStringList(&ary);
    ASSERT_EQ(ary.C(), 3);
    EXPECT_STREQ(ary[0].Psz(), "ab");
    EXPECT_STREQ(ary[1].Psz(), "");
    EXPECT_STREQ(ary[2].Psz(), "c");
    EXPECT_FALSE(in.FError());
    EXPECT_EQ(in.Tell(), in.Size());

    const uint8_t abEmpty[] = {0, 0, 0, 0, 0xee};
    CMemInStream empty(kgrfStreamDefault);
    empty.SetBlock(sizeof(abEmpty), abEmpty, false, 0);
    empty.ReadStringList(&ary);
    EXPECT_EQ(ary.C(), 0);
    EXPECT_EQ(empty.Tell(), 4u);
}

TEST(InStream, DamagedStringListSizesAllocateNothingAndSetTheError)
{
    const struct
    {
        int32_t cstr;
        int32_t cbPackedClaim; // -1: the true packed size
        int32_t cbRaw;
    } s_acase[] = {
        {0x7fffffff, -1, 3}, // a huge count only reserves what the text holds
        {1, 0x7fffffff, 3},  // packed size beyond the data
        {1, -1, 0x7fffffff}, // raw size no packed text can reach
        {1, -5, 3},          {-1, -1, 3},
    };
    for (const auto &c : s_acase) {
        std::string strBytes = StringListBytes(c.cstr, PackedLiterals(std::string("ab\0", 3)), c.cbRaw);
        if (c.cbPackedClaim != -1)
            std::memcpy(strBytes.data() + 4, &c.cbPackedClaim, 4);
        CStrAry ary;
        CMemInStream in(kgrfStreamDefault);
        in.SetBlock(strBytes.size(), strBytes.data(), false, 0);
        in.ReadStringList(&ary);
        if (c.cstr == 0x7fffffff) {
            ASSERT_EQ(ary.C(), 1);
            EXPECT_STREQ(ary[0].Psz(), "ab");
            EXPECT_LE(ary.m_cAlloc, 4);
        } else {
            EXPECT_TRUE(in.FError()) << c.cstr << " " << c.cbPackedClaim << " " << c.cbRaw;
            EXPECT_EQ(ary.C(), 0);
        }
    }
}

TEST(Lzss, CopiesMayOverlapTheBytesBeingWrittenAndStopAtTheRawSize)
{
    // "abc" as literals, then a copy of 7 from ring index 0: "abcabca".
    const uint8_t abPacked[] = {0x07, 'a', 'b', 'c', 0x00, 0x80};
    uint8_t abRaw[16] = {};
    EXPECT_EQ(LzssDecode(abPacked, sizeof(abPacked), abRaw, sizeof(abRaw)), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(abRaw), 10), "abcabcabca");
    // Stops in the middle of the copy.
    EXPECT_EQ(LzssDecode(abPacked, sizeof(abPacked), abRaw, 5), 5u);
    // A copy item cut after one byte, and a flag byte with nothing after it.
    EXPECT_EQ(LzssDecode(abPacked, 5, abRaw, sizeof(abRaw)), 3u);
    EXPECT_EQ(LzssDecode(abPacked, 1, abRaw, sizeof(abRaw)), 0u);
}
