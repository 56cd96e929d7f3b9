#include "ne/core/bitstream.h"
#include "ne/core/str.h"
#include "ne/math/quat.h"
#include "ne/math/vec.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kcWordTest = 16;

// Words of a finished stream: the writer's calls, then aligned.
std::vector<uint32_t> Words(const std::function<void(CBitWriter &)> &write, int *pcbit = nullptr)
{
    uint32_t aw[kcWordTest + 1] = {};
    CBitWriter writer(aw, kcWordTest);
    write(writer);
    if (pcbit)
        *pcbit = writer.m_cbitTotal;
    const uint32_t cw = writer.AlignToWord();
    return std::vector<uint32_t>(aw, aw + cw);
}

struct SLayoutCase
{
    const char *pszName;
    std::function<void(CBitWriter &)> write;
    int cbit;
    std::vector<uint32_t> aw;
};

TEST(BitWriter, EncodingsLayOutTheirExampleWordsBitForBit)
{
    const uint64_t table[4] = {10, 20, 30, 40};
    const uint32_t aw128[4] = {1, 2, 3, 4};
    const SLayoutCase acase[] = {
        {"three fields",
         [](CBitWriter &w) { w.WriteBits(1, 1), w.WriteBits(5, 3), w.WriteBits(0x1ffff, 17); },
         21,
         {0xdffff800u}},
        {"wider value cut to its field", [](CBitWriter &w) { w.WriteBits(0xff, 4); }, 4, {0xf0000000u}},
        {"64-bit field low word first",
         [](CBitWriter &w) { w.WriteBits64(0xab12345678ull, 40); },
         40,
         {0x12345678u, 0xab000000u}},
        {"byte", [](CBitWriter &w) { w.WriteBits(0xa5, 8); }, 8, {0xa5000000u}},
        {"raw float", [](CBitWriter &w) { w.WriteBits(0x3f800000u, 32); }, 32, {0x3f800000u}},
        {"half", [](CBitWriter &w) { w.WriteHalf(1.0f); }, 16, {0x3c000000u}},
        {"ranged of one value", [](CBitWriter &w) { w.WriteRangedInt(7, 7, 8); }, 0, {}},
        {"ranged [0, 2)", [](CBitWriter &w) { w.WriteRangedInt(1, 0, 2); }, 1, {0x80000000u}},
        {"ranged [0, 256)", [](CBitWriter &w) { w.WriteRangedInt(255, 0, 256); }, 8, {0xff000000u}},
        {"ranged [0, 257)", [](CBitWriter &w) { w.WriteRangedInt(256, 0, 257); }, 9, {0x80000000u}},
        {"ranged from a negative min", [](CBitWriter &w) { w.WriteRangedInt(0, -1, 4); }, 3, {0x20000000u}},
        {"inclusive [0, 4]", [](CBitWriter &w) { w.WriteRangedIntIncl(4, 0, 4); }, 3, {0x80000000u}},
        {"inclusive of one value", [](CBitWriter &w) { w.WriteRangedIntIncl(3, 3, 3); }, 0, {}},
        {"offset", [](CBitWriter &w) { w.WriteOffsetBits(105, 8, 100); }, 8, {0x05000000u}},
        {"quantised half of [0, 1]",
         [](CBitWriter &w) {
             w.WriteQuantizedFloat(0.5f, {0.0f, 1.0f, 8});
         },
         8,
         {0x7f000000u}},
        {"optional float at its default",
         [](CBitWriter &w) {
             w.WriteQuantizedFloatOpt(1.0005f, 1.0f, {0.0f, 1.0f, 8});
         },
         1,
         {0x80000000u}},
        {"optional float away from its default",
         [](CBitWriter &w) {
             w.WriteQuantizedFloatOpt(1.0f, 0.0f, {0.0f, 1.0f, 8});
         },
         9,
         {0x7f800000u}},
        {"identity rotation",
         [](CBitWriter &w) { w.WriteQuat(g_quatIdentity, g_quantRotation); },
         29,
         {(3u | 255u << 2 | 255u << 11 | 255u << 20) << 3}},
        {"masked bits", [](CBitWriter &w) { w.WriteMaskedBits(0b1010, 0b1110); }, 3, {0xa0000000u}},
        {"value found in a table", [&](CBitWriter &w) { w.WriteIndexOf(30, 4, table); }, 3, {0x40000000u}},
        {"value not in a table",
         [&](CBitWriter &w) { w.WriteIndexOf(0x1122334455667788ull, 4, table); },
         67,
         {0x8aaccef1u, 0x02244668u, 0x80000000u}},
        {"bytes in memory order", [](CBitWriter &w) { w.WriteBytes(3, "\x01\x02\x03"); }, 24, {0x01020300u}},
        {"bit array",
         [](CBitWriter &w) {
             const uint32_t aw[2] = {0x12345678u, 0xfffffff5u};
             w.WriteBitArray(aw, 36);
         },
         36,
         {0x12345678u, 0x50000000u}},
        {"bounded string as little-endian words",
         [](CBitWriter &w) { w.WriteBoundedString("abcde", 8); },
         44,
         {0x56463626u, 0x16500000u}},
        {"bounded string cut to its buffer",
         [](CBitWriter &w) { w.WriteBoundedString("abcde", 3); },
         18,
         {0x98984000u}},
        {"string of 7-bit characters", [](CBitWriter &w) { w.WriteCStr(CStr("Hi")); }, 22, {0x0291a400u}},
        {"128 bits least significant word first",
         [&](CBitWriter &w) { w.WriteU128(aw128); },
         128,
         {1u, 2u, 3u, 4u}},
    };
    for (const SLayoutCase &c : acase) {
        int cbit = -1;
        EXPECT_EQ(Words(c.write, &cbit), c.aw) << c.pszName;
        EXPECT_EQ(cbit, c.cbit) << c.pszName;
    }
}

TEST(BitWriter, QuantisationClampsToTheRangeEnds)
{
    const SQuantRange range8 = {0.0f, 1.0f, 8};
    const SQuantRange rangeWide = {-200000.0f, 200000.0f, 20};
    const SQuantRange range32 = {0.0f, 1.0f, 32};
    struct
    {
        float x;
        const SQuantRange *prange;
        uint32_t v;
    } acase[] = {
        {0.0f, &range8, 0},          {1.0f, &range8, 255},          {-5.0f, &range8, 0},
        {7.0f, &range8, 255},        {0.5f, &range8, 127},          {NAN, &range8, 0},
        {INFINITY, &range8, 255},    {-200000.0f, &rangeWide, 0},   {200000.0f, &rangeWide, 0xfffff},
        {1e9f, &rangeWide, 0xfffff}, {1.0f, &range32, 0xffffffffu},
    };
    for (const auto &c : acase)
        EXPECT_EQ(QuantizeFloat(c.x, *c.prange), c.v) << c.x;
    EXPECT_NEAR(DequantizeFloat(127, range8), 0.498f, 0.0005f);
    EXPECT_EQ(DequantizeFloat(0, range8), 0.0f);
    EXPECT_EQ(DequantizeFloat(255, range8), 1.0f);
}

TEST(BitWriter, PointInBoxCostsFlagAndFieldsInsideAndRawFloatsOutside)
{
    const SQuantRange arange[3] = {{-10.0f, 10.0f, 5}, {-10.0f, 10.0f, 6}, {0.0f, 10.0f, 7}};
    const SVec4 aposOutside[] = {
        {11.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -0.5f, 1.0f}, {NAN, 0.0f, 0.0f, 1.0f}};
    for (const SVec4 &pos : aposOutside) {
        int cbit = 0;
        const std::vector<uint32_t> aw =
            Words([&](CBitWriter &w) { w.WriteQuantizedVec3(pos, arange); }, &cbit);
        EXPECT_EQ(cbit, 97);
        EXPECT_EQ(aw[0] >> 31, 0u);
    }
    int cbit = 0;
    const std::vector<uint32_t> aw = Words(
        [&](CBitWriter &w) {
            w.WriteQuantizedVec3({10.0f, -10.0f, 0.0f, 1.0f}, arange);
        },
        &cbit);
    EXPECT_EQ(cbit, 1 + 5 + 6 + 7);
    EXPECT_EQ(aw[0], (1u << 31) | (31u << 26)); // x at its max, y and z at their min
}

TEST(BitWriter, StringsLongerThan255CharactersAreCut)
{
    const std::string text(300, 'q');
    int cbit = 0;
    const std::vector<uint32_t> aw = Words([&](CBitWriter &w) { w.WriteCStr(CStr(text.c_str())); }, &cbit);
    EXPECT_EQ(cbit, 8 + 255 * 7);
    EXPECT_EQ(aw[0] >> 24, 255u);
}

TEST(BitWriter, OutputBeyondTheCapacityLandsInTheSpareWordOnly)
{
    constexpr int kcWordMax = 2;
    constexpr uint32_t kGuard = 0xdeadbeefu;
    uint32_t aw[kcWordMax + 1 + 3] = {0, 0, 0, kGuard, kGuard, kGuard};
    CBitWriter writer(aw, kcWordMax);
    for (int i = 0; i < 10; ++i)
        writer.WriteBits(0x80000001u + uint32_t(i), 32);
    EXPECT_EQ(writer.m_cbitTotal, 320);
    EXPECT_EQ(writer.m_iWord, uint32_t(kcWordMax));
    EXPECT_EQ(writer.AlignToWord(), uint32_t(kcWordMax));
    EXPECT_EQ(aw[0], 0x80000001u);
    EXPECT_EQ(aw[1], 0x80000002u);
    EXPECT_EQ(aw[2], 0x8000000au); // the spare holds the last word lost
    EXPECT_EQ(aw[3], kGuard);
    EXPECT_EQ(aw[4], kGuard);
    EXPECT_EQ(aw[5], kGuard);
}

// A packet of 4 words with one word and 32 bits kept back, as the packet
// writer sets it up; each unit is written inside its own range.
class BitWriterRangeTest : public testing::Test
{
protected:
    static constexpr int kcWord = 4;

    void WriteUnit(CBitWriter &writer, uint32_t seed, int cbit)
    {
        for (int i = 0; i < cbit; i += 8)
            writer.WriteBits(seed + uint32_t(i), cbit - i < 8 ? cbit - i : 8);
    }

    uint32_t m_aw[kcWord + 1] = {};
    CBitWriter m_writer{m_aw, kcWord};
};

TEST_F(BitWriterRangeTest, RollbackLeavesTheStreamAsItWasBeforeTheUnit)
{
    m_writer.ReserveTail(32);
    EXPECT_EQ(m_writer.m_cWordMax, 3u);
    m_writer.WriteBits(0xabcd, 16); // unbound header uses up the reserve
    EXPECT_EQ(m_writer.m_cbitReserve, 16);

    CBitWriterRange range;
    range.Bind(m_writer);
    WriteUnit(m_writer, 0x11, 37);
    EXPECT_EQ(range.BitsSince(), 37);
    EXPECT_FALSE(range.FOverflowed());
    EXPECT_FALSE(range.FRollbackIfOverflowed());
    range.Unbind();
    EXPECT_EQ(m_writer.m_prange, nullptr);

    const int cbitBefore = m_writer.m_cbitTotal;
    const uint64_t accBefore = m_writer.m_acc;
    const uint32_t iWordBefore = m_writer.m_iWord;
    const int cbitPendingBefore = m_writer.m_cbitPending;

    range.Bind(m_writer);
    WriteUnit(m_writer, 0x77, 60); // 16 + 113 bits > 96
    EXPECT_TRUE(range.FOverflowed());
    EXPECT_TRUE(range.FRollbackIfOverflowed());
    range.Unbind();
    EXPECT_EQ(m_writer.m_cbitTotal, cbitBefore);
    EXPECT_EQ(m_writer.m_acc, accBefore);
    EXPECT_EQ(m_writer.m_iWord, iWordBefore);
    EXPECT_EQ(m_writer.m_cbitPending, cbitPendingBefore);

    // A unit that fits is written as if the rolled-back one never was.
    range.Bind(m_writer);
    WriteUnit(m_writer, 0x33, 20);
    EXPECT_FALSE(range.FRollbackIfOverflowed());
    range.Unbind();
    const uint32_t cw = m_writer.AlignToWord();

    const std::vector<uint32_t> awExpected = Words([&](CBitWriter &w) {
        w.WriteBits(0xabcd, 16);
        WriteUnit(w, 0x11, 37);
        WriteUnit(w, 0x33, 20);
    });
    EXPECT_EQ(std::vector<uint32_t>(m_aw, m_aw + cw), awExpected);
}

TEST_F(BitWriterRangeTest, RollbackAtAWordBoundaryKeepsNoPendingBits)
{
    m_writer.ReserveTail(0);
    m_writer.WriteBits(0x12345678u, 32);
    CBitWriterRange range;
    range.Bind(m_writer);
    WriteUnit(m_writer, 0x40, 100);
    EXPECT_TRUE(range.FRollbackIfOverflowed());
    EXPECT_EQ(m_writer.m_cbitPending, 0);
    EXPECT_EQ(m_writer.m_acc, 0u);
    EXPECT_EQ(m_writer.AlignToWord(), 1u);
    EXPECT_EQ(m_aw[0], 0x12345678u);
}

TEST_F(BitWriterRangeTest, WriterWhoseReserveWasNeverSetReportsEveryRangeOverflowed)
{
    CBitWriterRange range;
    range.Bind(m_writer);
    EXPECT_TRUE(range.FOverflowed());
    range.Unbind();
    range.Clear();
    EXPECT_FALSE(range.FOverflowed()); // an unbound range has no writer to ask
}

TEST(BitWriter, PatchFillsAFieldWrittenEarlierAsZeros)
{
    uint32_t aw[kcWordTest + 1] = {};
    CBitWriter writer(aw, kcWordTest);
    writer.WriteBits(0, 8); // length, patched below
    writer.WriteBits(0x5, 20);
    writer.WriteBits(0, 8); // a field across the word boundary
    writer.WriteBits(0x3, 2);
    writer.PatchBits(0, 0xab, 8);
    writer.PatchBits(28, 0xcd, 8);
    writer.PatchBits(100, 0xff, 8); // not written yet: ignored
    writer.WriteBits(0x1, 2);
    ASSERT_EQ(writer.AlignToWord(), 2u);

    CBitReader reader(aw, 2);
    EXPECT_EQ(reader.ReadBits(8), 0xabu);
    EXPECT_EQ(reader.ReadBits(20), 0x5u);
    EXPECT_EQ(reader.ReadBits(8), 0xcdu);
    EXPECT_EQ(reader.ReadBits(2), 0x3u);
    EXPECT_EQ(reader.ReadBits(2), 0x1u);
    EXPECT_EQ(reader.ReadBits(24), 0u);
    EXPECT_FALSE(reader.FBad());
}

} // namespace
