#include "ne/core/str.h"
#include "ne/core/stream.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kverCurrent = 325;
constexpr int32_t kiEnumSignal = 154;

class CBytesOutStream final : public COutStream
{
public:
    CBytesOutStream() : COutStream(kgrfStreamDefault) {}
    int32_t Position() override { return int32_t(m_ab.size()); }
    void Append(int32_t cb, const void *pv) override
    {
        const uint8_t *pb = static_cast<const uint8_t *>(pv);
        m_ab.insert(m_ab.end(), pb, pb + cb);
    }
    std::vector<uint8_t> m_ab;
};

std::vector<uint8_t> BytesOf(const CVariant &var)
{
    CBytesOutStream stream;
    var.WriteTo(&stream);
    return stream.m_ab;
}

bool FReadBytes(const std::vector<uint8_t> &ab, CVariant *pvar, int32_t version = kverCurrent,
                uint64_t *pcbRead = nullptr)
{
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(ab.size(), ab.data(), false, 0);
    const bool fRead = pvar->ReadFrom(&stream, version);
    if (pcbRead)
        *pcbRead = stream.Tell();
    return fRead;
}

CVariant VarOfType(int32_t type, uint64_t payload)
{
    CVariant var;
    var.AssignFromRaw(&payload, type);
    return var;
}

} // namespace

TEST(VariantStream, ValuesRoundTrip)
{
    const float arMatrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float arSmpa[4] = {1.5f, -2.5f, 3.25f, 4.0f};
    std::vector<CVariant> avar(12);
    avar[0].AssignBool(1);
    avar[1].AssignInt(-123456);
    avar[2].AssignFloat(-0.375f);
    avar[3].AssignVector(arSmpa);
    avar[4].AssignFromRaw(arMatrix, 6);
    avar[5].AssignFromRaw(arSmpa, 11); // CSmpa: all four components count
    avar[6].AssignOid(0x0123456789abcdefull);
    avar[7] = VarOfType(0x3001, 0xfedcba9876543210ull); // TBID
    avar[8] = VarOfType(13, 0x11223344);                // SRgba
    avar[9].AssignEnum(kiEnumSignal, 5);
    avar[10].AssignEnum(kiEnumSignal, -1);
    avar[11] = VarOfType(kSpliceTypeListBit | kSpliceTypeInt, 0); // a null list

    for (size_t i = 0; i < avar.size(); ++i) {
        // Each value is followed by a marker, which must still read after it.
        std::vector<uint8_t> ab = BytesOf(avar[i]);
        const size_t cbValue = ab.size();
        CVariant varMarker;
        varMarker.AssignInt(77);
        const std::vector<uint8_t> abMarker = BytesOf(varMarker);
        ab.insert(ab.end(), abMarker.begin(), abMarker.end());

        CVariant varRead;
        uint64_t cbRead = 0;
        ASSERT_TRUE(FReadBytes(ab, &varRead, kverCurrent, &cbRead)) << i;
        EXPECT_EQ(cbRead, cbValue) << i;
        EXPECT_EQ(varRead.TypeCode(), avar[i].TypeCode()) << i;
        if (VarkFromSpliceType(avar[i].TypeCode()) == kVarkList) {
            EXPECT_EQ(varRead.payload, 0u) << i;
        } else {
            EXPECT_TRUE(varRead.FEqual(avar[i])) << i;
        }
        if (const float *pr = avar[i].PrBox()) {
            EXPECT_EQ(std::memcmp(varRead.PrBox(), pr, sizeof(float) * 4), 0) << i; // w too
        }
    }
}

TEST(VariantStream, EnumsTravelByValueName)
{
    CVariant var;
    var.AssignEnum(kiEnumSignal, -1);
    const std::vector<uint8_t> ab = BytesOf(var);
    // The type's name, then "nil".
    const std::vector<uint8_t> abTail = {3, 0, 0, 0, 'n', 'i', 'l'};
    ASSERT_GE(ab.size(), abTail.size());
    EXPECT_TRUE(std::equal(abTail.begin(), abTail.end(), ab.end() - ptrdiff_t(abTail.size())));
}

TEST(VariantStream, StringsAndCountedKindsCarryOnlyTheirType)
{
    CVariant var;
    var.AssignString(CStr("text"));
    CVariant varRead;
    ASSERT_TRUE(FReadBytes(BytesOf(var), &varRead));
    EXPECT_EQ(varRead.TypeCode(), kSpliceTypeString);
    EXPECT_STREQ(varRead.PszString(), "");
}

TEST(VariantStream, DamagedOrOldDataIsRefused)
{
    CVariant var;
    var.AssignInt(9);
    const std::vector<uint8_t> ab = BytesOf(var);

    CVariant varRead;
    varRead.AssignInt(3);
    EXPECT_FALSE(FReadBytes(ab, &varRead, kverCurrent - 1)); // older than the floor
    EXPECT_EQ(varRead.TypeCode(), kSpliceTypeVoid);

    const std::vector<uint8_t> abShort(ab.begin(), ab.end() - 1); // the value is cut short
    EXPECT_FALSE(FReadBytes(abShort, &varRead));
    EXPECT_EQ(varRead.TypeCode(), kSpliceTypeVoid);

    // A name length far beyond the data: refused without reading past it.
    const std::vector<uint8_t> abHuge = {0xff, 0xff, 0xff, 0x7f, 'i', 'n', 't'};
    EXPECT_FALSE(FReadBytes(abHuge, &varRead));

    const std::vector<uint8_t> abUnknown = {4, 0, 0, 0, 'n', 'o', 'p', 'e'};
    EXPECT_FALSE(FReadBytes(abUnknown, &varRead));
    EXPECT_EQ(varRead.TypeCode(), kSpliceTypeVoid);
}
