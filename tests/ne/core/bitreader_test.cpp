#include "ne/core/bitstream.h"
#include "ne/core/str.h"
#include "ne/math/quat.h"
#include "ne/math/vec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

constexpr int kcWordTest = 64;
constexpr SQuantRange kRangeUnit8 = {0.0f, 1.0f, 8};
constexpr SQuantRange kRangeDir = {-1.0f, 1.0f, 10};
constexpr SQuantRange kaRangeBox[3] = {{-100.0f, 100.0f, 16}, {-100.0f, 100.0f, 16}, {0.0f, 50.0f, 12}};

float Dot4(const SQuat &a, const SQuat &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

TEST(BitReader, EveryEncodingReadsBackWhatWasWritten)
{
    const uint64_t table[3] = {7, 0xffffffffffull, 42};
    const uint32_t awArray[2] = {0xcafef00du, 0x0000002bu};
    const uint32_t aw256[8] = {1, 2, 3, 4, 5, 6, 7, 0x80000000u};
    uint8_t ab34[34], ab42[42];
    for (int i = 0; i < 42; ++i) {
        if (i < 34)
            ab34[i] = uint8_t(i * 7);
        ab42[i] = uint8_t(255 - i);
    }

    uint32_t aw[kcWordTest + 1] = {};
    CBitWriter w(aw, kcWordTest);
    w.WriteBits(0x2a, 6);
    w.WriteBits64(0x123456789aull, 37);
    w.WriteBits64(0xdeadbeefcafef00dull, 64);
    w.WriteBits(0x9c, 8);
    w.WriteBits(std::bit_cast<uint32_t>(-3.25f), 32);
    w.WriteHalf(0.375f);
    w.WriteQuantizedFloat(0.25f, kRangeUnit8);
    w.WriteQuantizedFloatOpt(0.6f, 0.6f, kRangeUnit8);
    w.WriteQuantizedFloatOpt(0.75f, 0.6f, kRangeUnit8);
    w.WriteVec3Raw({1.5f, -2.5f, 3.5f, 9.0f});
    w.WriteWords4({4.0f, 5.0f, 6.0f, 7.0f});
    w.WriteQuantizedVec3({50.0f, -25.0f, 10.0f, 1.0f}, kaRangeBox);
    w.WriteQuantizedVec3({500.0f, -25.0f, 10.0f, 1.0f}, kaRangeBox);
    w.WriteRangedInt(-3, -5, 10);
    w.WriteRangedIntIncl(250, 0, 250);
    w.WriteOffsetBits(-7, 5, -10);
    w.WriteMaskedBits(0xf0f0, 0x0ff0);
    w.WriteIndexOf(42, 3, table);
    w.WriteIndexOf(0x1234567890ull, 3, table);
    w.WriteBytes(3, "xyz");
    w.WriteBytes34(ab34);
    w.WriteBytes42(ab42);
    w.WriteBitArray(awArray, 38);
    w.WriteBoundedString("bounded", 16);
    w.WriteCStr(CStr("Quillmarch"));
    w.WriteU256(aw256);
    const int cbitWritten = w.m_cbitTotal;
    const uint32_t cw = w.AlignToWord();
    ASSERT_LT(cw, uint32_t(kcWordTest));

    CBitReader r(aw, int(cw));
    EXPECT_EQ(r.ReadBits(6), 0x2au);
    EXPECT_EQ(r.ReadBits64(37), 0x123456789aull);
    EXPECT_EQ(r.ReadBits64(64), 0xdeadbeefcafef00dull);
    EXPECT_EQ(r.ReadU8(), 0x9cu);
    EXPECT_EQ(r.ReadFloat(), -3.25f);
    EXPECT_EQ(r.ReadHalf(), 0.375f);
    EXPECT_NEAR(r.ReadQuantizedFloat(kRangeUnit8), 0.25f, 1.0f / 255);
    EXPECT_EQ(r.ReadQuantizedFloatOpt(0.6f, kRangeUnit8), 0.6f);
    EXPECT_NEAR(r.ReadQuantizedFloatOpt(0.6f, kRangeUnit8), 0.75f, 1.0f / 255);
    const SVec4 v3 = r.ReadVec3Raw();
    EXPECT_EQ(v3.x, 1.5f);
    EXPECT_EQ(v3.y, -2.5f);
    EXPECT_EQ(v3.z, 3.5f);
    EXPECT_EQ(v3.w, 3.5f); // w = z
    const SVec4 v4 = r.ReadVec4Raw();
    EXPECT_EQ(v4.w, 7.0f);
    const SVec4 posIn = r.ReadQuantizedVec3(kaRangeBox);
    EXPECT_NEAR(posIn.x, 50.0f, 0.01f);
    EXPECT_NEAR(posIn.y, -25.0f, 0.01f);
    EXPECT_NEAR(posIn.z, 10.0f, 0.02f);
    EXPECT_EQ(posIn.w, posIn.z);
    const SVec4 posOut = r.ReadQuantizedVec3(kaRangeBox);
    EXPECT_EQ(posOut.x, 500.0f);
    EXPECT_EQ(posOut.w, 10.0f);
    EXPECT_EQ(r.ReadRangedInt(-5, 10), -3);
    EXPECT_EQ(r.ReadRangedIntIncl(0, 250), 250);
    EXPECT_EQ(r.ReadOffsetBits(5, -10), -7);
    EXPECT_EQ(r.ReadMaskedBits(0x0ff0), 0x00f0u);
    EXPECT_EQ(r.ReadIndexOf(3, table), 42u);
    EXPECT_EQ(r.ReadIndexOf(3, table), 0x1234567890ull);
    char abXyz[3];
    r.ReadBytes(3, abXyz);
    EXPECT_EQ(std::memcmp(abXyz, "xyz", 3), 0);
    uint8_t ab34In[34], ab42In[42];
    r.ReadBytes34(ab34In);
    r.ReadBytes42(ab42In);
    EXPECT_EQ(std::memcmp(ab34In, ab34, 34), 0);
    EXPECT_EQ(std::memcmp(ab42In, ab42, 42), 0);
    uint32_t awArrayIn[2] = {};
    r.ReadBitArray(awArrayIn, 38);
    EXPECT_EQ(awArrayIn[0], 0xcafef00du);
    EXPECT_EQ(awArrayIn[1], 0x2bu);
    char szBounded[16];
    r.ReadBoundedString(szBounded, 16);
    EXPECT_STREQ(szBounded, "bounded");
    EXPECT_STREQ(r.ReadCStr().Psz(), "Quillmarch");
    uint32_t aw256In[8];
    r.ReadU256(aw256In);
    EXPECT_EQ(std::memcmp(aw256In, aw256, sizeof(aw256)), 0);
    EXPECT_EQ(r.m_cbitTotal, cbitWritten);
    EXPECT_FALSE(r.FBad());
}

TEST(BitReader, RotationsAndDirectionsSurviveQuantisation)
{
    std::mt19937 gen(1123);
    std::normal_distribution<float> normal;
    for (int i = 0; i < 500; ++i) {
        SQuat q(normal(gen), normal(gen), normal(gen), normal(gen));
        const float len = std::sqrt(Dot4(q, q));
        q = SQuat(q.x / len, q.y / len, q.z / len, q.w / len);
        const SVec4 dir = Normalize({normal(gen), normal(gen), normal(gen), 0.0f});
        const SVec4 v = {dir.x * 7.5f, dir.y * 7.5f, dir.z * 7.5f, 0.0f};

        uint32_t aw[kcWordTest + 1] = {};
        CBitWriter w(aw, kcWordTest);
        w.WriteQuat(q, g_quantRotation);
        w.WriteQuantizedDir(dir, kRangeDir);
        w.WriteScaledDir(v, kRangeDir);
        EXPECT_EQ(w.m_cbitTotal, 29 + 21 + 16 + 21);
        CBitReader r(aw, int(w.AlignToWord()));
        // q and -q are the same rotation.
        EXPECT_GT(std::fabs(Dot4(r.ReadQuat(g_quantRotation), q)), 0.999f);
        const SVec4 dirIn = r.ReadQuantizedDir(kRangeDir);
        EXPECT_GT(Dot3(dirIn, dir), 0.99f);
        EXPECT_NEAR(Length(dirIn), 1.0f, 1e-3f);
        const SVec4 vIn = r.ReadScaledDir(kRangeDir);
        EXPECT_NEAR(Length(vIn), 7.5f, 0.01f);
        EXPECT_GT(Dot3(vIn, dir), 7.4f);
    }
}

TEST(BitReader, IdentityRotationDecodesToIdentity)
{
    uint32_t aw[2] = {};
    CBitWriter w(aw, 1);
    w.WriteQuat(g_quatIdentity, g_quantRotation);
    w.AlignToWord();
    CBitReader r(aw, 1);
    const SQuat q = r.ReadQuat(g_quantRotation);
    EXPECT_NEAR(q.x, 0.0f, 0.003f);
    EXPECT_NEAR(q.y, 0.0f, 0.003f);
    EXPECT_NEAR(q.z, 0.0f, 0.003f);
    EXPECT_NEAR(q.w, 1.0f, 1e-4f);
}

TEST(BitReader, ScaledDirectionAtItsDefaultIsOneBitAndReadsTheDefaultUnchanged)
{
    const SVec4 vDefault = {0.5f, 2.0f, -3.0f, 5.0f};
    const SVec4 vNear = {0.50001f, 2.0f, -3.0f, 0.0f};
    uint32_t aw[kcWordTest + 1] = {};
    CBitWriter w(aw, kcWordTest);
    w.WriteScaledDirOpt(vNear, vDefault, kRangeDir);
    EXPECT_EQ(w.m_cbitTotal, 1);
    w.WriteScaledDirOpt(g_vecZero, {1e-9f, 0.0f, 0.0f, 0.0f}, kRangeDir); // both near zero
    EXPECT_EQ(w.m_cbitTotal, 2);
    w.WriteScaledDirOpt({0.0f, 0.0f, -4.0f, 0.0f}, vDefault, kRangeDir);
    EXPECT_EQ(w.m_cbitTotal, 2 + 1 + 16 + 21);
    CBitReader r(aw, int(w.AlignToWord()));
    const SVec4 vIn = r.ReadScaledDirOpt(vDefault, kRangeDir);
    EXPECT_EQ(std::memcmp(&vIn, &vDefault, sizeof(SVec4)), 0);
    r.ReadScaledDirOpt(vDefault, kRangeDir);
    const SVec4 vChanged = r.ReadScaledDirOpt(vDefault, kRangeDir);
    EXPECT_NEAR(vChanged.z, -4.0f, 0.01f);
}

TEST(BitReader, ReadingPastTheEndMarksTheStreamBadAndReadsZeros)
{
    const uint32_t aw[1] = {0xffffffffu};
    CBitReader r(aw, 1);
    EXPECT_EQ(r.ReadBits(32), 0xffffffffu);
    EXPECT_FALSE(r.FBad()); // the last bit of the buffer is still inside
    EXPECT_EQ(r.ReadBits(1), 0u);
    EXPECT_TRUE(r.FBad());
    EXPECT_EQ(r.m_cbitTotal, 33); // the position still tells how much was asked for

    CBitReader rPartial(aw, 1);
    EXPECT_EQ(rPartial.ReadBits(20), 0xfffffu);
    EXPECT_EQ(rPartial.ReadBits(20), 0u);
    EXPECT_TRUE(rPartial.FBad());
    rPartial.Seek(0);
    EXPECT_EQ(rPartial.ReadBits(8), 0u); // bad stays bad
    EXPECT_EQ(rPartial.ReadFloat(), 0.0f);

    CBitReader rEmpty(nullptr, 0);
    EXPECT_EQ(rEmpty.ReadBits64(64), 0u);
    EXPECT_TRUE(rEmpty.FBad());

    CBitReader rSeek(aw, 1);
    rSeek.Seek(32);
    EXPECT_FALSE(rSeek.FBad());
    rSeek.Seek(33);
    EXPECT_TRUE(rSeek.FBad());
}

TEST(BitReader, FieldsBeyondTheirRangeMarkTheStreamBad)
{
    const uint64_t table[4] = {1, 2, 3, 4};
    struct
    {
        const char *pszName;
        uint32_t wFirst;
        std::function<uint64_t(CBitReader &)> read;
        uint64_t vExpected;
    } acase[] = {
        {"ranged [0, 5) with 7", 0xe0000000u, [](CBitReader &r) { return uint64_t(r.ReadRangedInt(0, 5)); },
         0},
        {"ranged [-2, 3) with 5", 0xa0000000u, [](CBitReader &r) { return uint64_t(r.ReadRangedInt(-2, 3)); },
         uint64_t(-2)},
        {"inclusive [10, 14] with 6", 0xc0000000u,
         [](CBitReader &r) { return uint64_t(r.ReadRangedIntIncl(10, 14)); }, 10},
        {"table of 4 with index 5", 0xa0000000u, [&](CBitReader &r) { return r.ReadIndexOf(4, table); }, 0},
        {"string of 6 for a buffer of 4", 0xc0000000u,
         [](CBitReader &r) {
             char sz[4] = {'x', 'x', 'x', 'x'};
             r.ReadBoundedString(sz, 4);
             return uint64_t(sz[0]);
         },
         0},
    };
    for (const auto &c : acase) {
        const uint32_t aw[2] = {c.wFirst, 0xffffffffu};
        CBitReader r(aw, 2);
        EXPECT_EQ(c.read(r), c.vExpected) << c.pszName;
        EXPECT_TRUE(r.FBad()) << c.pszName;
        EXPECT_EQ(r.ReadBits(16), 0u) << c.pszName;
    }
    // The largest value inside each range is still fine.
    const uint32_t awFine[1] = {0x80000000u};
    CBitReader r(awFine, 1);
    EXPECT_EQ(r.ReadRangedInt(0, 5), 4);
    EXPECT_FALSE(r.FBad());
}

TEST(BitReader, SeekRewindAndAlignKeepThePosition)
{
    uint32_t aw[4] = {};
    CBitWriter w(aw, 3);
    for (uint32_t i = 0; i < 12; ++i)
        w.WriteBits(i, 8);
    ASSERT_EQ(w.AlignToWord(), 3u);

    CBitReader r(aw, 3);
    r.Seek(40);
    EXPECT_EQ(r.ReadBits(8), 5u);
    r.SetStart(16);
    EXPECT_FALSE(r.FAtStart());
    r.Rewind();
    EXPECT_TRUE(r.FAtStart());
    EXPECT_TRUE(r.m_fRewound);
    EXPECT_EQ(r.ReadBits(12), 0x020u);
    r.AlignToWord();
    EXPECT_EQ(r.m_cbitTotal, 32);
    EXPECT_EQ(r.ReadBits(8), 4u);
    r.AlignToWord();
    r.AlignToWord(); // already aligned: nothing consumed
    EXPECT_EQ(r.m_cbitTotal, 64);
    r.ResetStart();
    EXPECT_EQ(r.m_ibitStart, -1);
    EXPECT_FALSE(r.m_fRewound);
    r.Rewind(); // no start: a seek outside the buffer
    EXPECT_TRUE(r.FBad());
}

// Bytes from the network are random as far as the reader knows: no read
// may leave the buffer or crash, whatever the words say.
TEST(BitReader, RandomBuffersNeverReadOutOfBounds)
{
    std::mt19937 gen(20240601);
    const uint64_t table[5] = {1, 2, 3, 4, 5};
    for (int iter = 0; iter < 3000; ++iter) {
        const int cWord = int(gen() % 9);
        std::vector<uint32_t> aw(static_cast<size_t>(cWord));
        for (uint32_t &word : aw)
            word = gen();
        CBitReader r(aw.empty() ? nullptr : aw.data(), cWord);
        if (gen() % 4 == 0)
            r.Seek(gen() % 400);
        for (int iop = 0; iop < 24; ++iop) {
            switch (gen() % 22) {
            case 0:
                r.ReadBits(int(gen() % 33));
                break;
            case 1:
                r.ReadBits64(int(gen() % 65));
                break;
            case 2:
                r.ReadHalf();
                break;
            case 3:
                r.ReadQuantizedFloatOpt(0.5f, kRangeUnit8);
                break;
            case 4:
                r.ReadVec4Raw();
                break;
            case 5:
                r.ReadQuantizedVec3(kaRangeBox);
                break;
            case 6:
                r.ReadScaledDirOpt(g_vecZAxis, kRangeDir);
                break;
            case 7: {
                const SQuat q = r.ReadQuat(g_quantRotation);
                EXPECT_FALSE(std::isnan(q.w));
                break;
            }
            case 8:
                r.ReadRangedInt(-7, int(gen() % 100));
                break;
            case 9:
                r.ReadRangedIntIncl(3, int(gen() % 100));
                break;
            case 10:
                r.ReadOffsetBits(int(gen() % 33), -100);
                break;
            case 11:
                r.ReadMaskedBits(uint64_t(gen()) << 32 | gen());
                break;
            case 12:
                r.ReadIndexOf(5, table);
                break;
            case 13: {
                uint8_t ab[42];
                r.ReadBytes42(ab);
                break;
            }
            case 14: {
                std::vector<uint32_t> awOut(3);
                r.ReadBitArray(awOut.data(), int(gen() % 97));
                break;
            }
            case 15: {
                const int cb = 1 + int(gen() % 20);
                std::vector<char> sz(static_cast<size_t>(cb));
                r.ReadBoundedString(sz.data(), cb);
                EXPECT_LT(std::strlen(sz.data()), size_t(cb));
                break;
            }
            case 16:
                r.ReadCStr();
                break;
            case 17: {
                uint32_t aw128[4];
                r.ReadU128(aw128);
                break;
            }
            case 18:
                r.AlignToWord();
                break;
            case 19:
                r.ReadQuantizedDir(kRangeDir);
                break;
            case 20:
                r.Seek(gen() % 300);
                break;
            default:
                r.ReadScaledDir(kRangeDir);
                break;
            }
        }
    }
}

} // namespace
