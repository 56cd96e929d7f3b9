#include "ne/core/bitstream.h"
#include "ne/object/dict.h"
#include "ne/reflect/classrec.h"

#include <gtest/gtest.h>
#include <unordered_map>

namespace {

class CCountingListener : public IDictListener
{
public:
    void OnDictChanged(CDict *) override { ++m_c; }
    int m_c = 0;
};

CVariant VarInt(int32_t n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

CVariant VarBool(bool f)
{
    CVariant var;
    var.AssignBool(f);
    return var;
}

struct SDictFixture : ::testing::Test
{
    SDictFixture()
    {
        TakeObjectRef(reinterpret_cast<CBasic **>(&m_pdict), PDictNew(MEMK_Splice));
        m_pdict->AddListener(&m_listener);
    }
    ~SDictFixture() override { DropObjectRef(reinterpret_cast<CBasic **>(&m_pdict)); }

    CDict *m_pdict = nullptr;
    CCountingListener m_listener;
};

} // namespace

TEST_F(SDictFixture, NotifiesOnlyWhenTheContentsChange)
{
    m_pdict->ReplaceValue(1, VarInt(5)); // SET_KEY on an absent key adds nothing
    EXPECT_FALSE(m_pdict->FHasKey(1));
    EXPECT_EQ(m_listener.m_c, 0);

    m_pdict->SetValue(1, VarInt(5)); // ENSURE_KEY adds
    EXPECT_EQ(m_listener.m_c, 1);
    m_pdict->SetValue(1, VarInt(5)); // equal: nobody told
    m_pdict->AddIfAbsent(1, VarInt(6));
    m_pdict->ReplaceValue(1, VarInt(5));
    EXPECT_EQ(m_listener.m_c, 1);
    m_pdict->ReplaceValue(1, VarInt(7));
    EXPECT_EQ(m_listener.m_c, 2);
    EXPECT_EQ(m_pdict->GetValue(1).GetInt(), 7);

    m_pdict->RemoveKey(99); // absent: nobody told
    EXPECT_EQ(m_listener.m_c, 2);
    m_pdict->RemoveKey(1);
    EXPECT_EQ(m_listener.m_c, 3);
    EXPECT_EQ(m_pdict->GetValue(1).TypeCode(), kSpliceTypeVoid);
    EXPECT_EQ(m_pdict->GetValueOr(1, VarInt(42)).GetInt(), 42);

    m_pdict->Clear(); // even when empty
    EXPECT_EQ(m_listener.m_c, 4);

    m_pdict->m_fReadOnly = 1;
    m_pdict->SetValue(2, VarInt(1));
    m_pdict->Clear();
    EXPECT_FALSE(m_pdict->FHasKey(2));
    EXPECT_EQ(m_listener.m_c, 4);
}

TEST_F(SDictFixture, GrowsKeepsEveryKeyAndMergesEachChangeSeparately)
{
    for (int i = 0; i < 500; ++i)
        m_pdict->SetValue(uint64_t(i) << 33 | uint64_t(i), VarInt(i));
    EXPECT_EQ(m_pdict->C(), 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(m_pdict->GetValue(uint64_t(i) << 33 | uint64_t(i)).GetInt(), i);

    CDict *pdictOther = PDictNew(MEMK_Splice);
    pdictOther->SetValue(0, VarInt(0)); // equal to what is there
    pdictOther->SetValue(1ull << 33 | 1, VarInt(-1));
    pdictOther->SetValue(12345, VarInt(3));
    m_listener.m_c = 0;
    m_pdict->Merge(pdictOther);
    EXPECT_EQ(m_listener.m_c, 2);
    DeleteVirtualObject(pdictOther);
}

TEST(Dict, MatchesComparesBothWaysOutsideTheIgnoredKeys)
{
    CDict dictA(MEMK_Splice);
    CDict dictB(MEMK_Splice);
    EXPECT_FALSE(dictA.FMatches(nullptr));
    EXPECT_TRUE(dictA.FMatches(&dictB));
    dictB.SetValue(7, VarInt(1));
    EXPECT_FALSE(dictA.FMatches(&dictB));
    const uint64_t akeyIgnore[] = {7};
    EXPECT_TRUE(dictA.FMatches(&dictB, akeyIgnore, 1));
    dictA.SetValue(7, VarInt(1));
    EXPECT_TRUE(dictA.FMatches(&dictB));
    dictA.SetValue(7, VarInt(2));
    EXPECT_FALSE(dictB.FMatches(&dictA));
}

namespace {

struct SWire
{
    uint32_t aw[64] = {};
    CBitWriter bw{aw, 63};
};

} // namespace

TEST(DictBits, NullDictionaryIsOneZeroBitAndReadsBackAsNull)
{
    SWire wire;
    CDict::Serialize(&wire.bw, nullptr, SDictKeyTable{});
    EXPECT_EQ(wire.bw.m_cbitTotal, 1);
    wire.bw.AlignToWord();
    EXPECT_EQ(wire.aw[0], 0u);

    CDict *pdict = PDictNew(MEMK_Splice);
    pdict->refcount = 1;
    CBitReader br(wire.aw, 1);
    CDict::Deserialize(&br, &pdict, SDictKeyTable{});
    EXPECT_EQ(pdict, nullptr);
}

TEST(DictBits, EmptyKeyTableSendsEveryKeyWithTheEscape)
{
    CDict dict(MEMK_Splice);
    dict.SetValue(0x1122334455667788ull, VarInt(-2));
    SWire wire;
    CDict::Serialize(&wire.bw, &dict, SDictKeyTable{});
    // present, count, no index bits, key low then high, kind 2, the int.
    EXPECT_EQ(wire.bw.m_cbitTotal, 1 + 4 + 64 + 5 + 32);
    wire.bw.AlignToWord();
    EXPECT_EQ(wire.aw[0] >> 27, 0b10001u);
    EXPECT_EQ(wire.aw[0] << 5 | wire.aw[1] >> 27, 0x55667788u);
    EXPECT_EQ(wire.aw[1] << 5 | wire.aw[2] >> 27, 0x11223344u);
    EXPECT_EQ((wire.aw[2] >> 22) & 0x1f, 2u);
}

TEST(DictBits, KnownBoolKeyCostsItsIndexAndOneBit)
{
    const SDictKeyTable::SEntry aentry[] = {{0xabcdef, kVarkBool, 0}};
    const SDictKeyTable keytable = {aentry, 1};
    CDict dict(MEMK_Splice);
    dict.SetValue(0xabcdef, VarBool(true));
    SWire wire;
    CDict::Serialize(&wire.bw, &dict, keytable);
    EXPECT_EQ(wire.bw.m_cbitTotal, 1 + 4 + 1 + 1);
    wire.bw.AlignToWord();
    EXPECT_EQ(wire.aw[0] >> 25, 0b1000101u); // present, count 1, index 0, true
}

TEST(DictBits, RoundTripsSendableKindsAndLeavesOutTheRest)
{
    const SDictKeyTable::SEntry aentry[] = {
        {10, kVarkInt, 0},
        {11, kVarkFloat, 0},
        {12, kVarkInt, 1}, // excluded
        {13, kVarkBool, 0},
    };
    const SDictKeyTable keytable = {aentry, 4};
    CDict dict(MEMK_Splice);
    dict.SetValue(10, VarInt(123456));
    CVariant varFloat;
    varFloat.AssignFloat(-2.5f);
    dict.SetValue(11, varFloat);
    dict.SetValue(12, VarInt(1));
    dict.SetValue(13, VarInt(4)); // kind differs from the table's: escaped
    CVariant varOid;
    varOid.AssignOid(0xfeedfacecafebeefull);
    dict.SetValue(99, varOid);
    CVariant varTime;
    varTime.AssignSysTime(77); // not a sendable kind
    dict.SetValue(100, varTime);

    SWire wire;
    CDict::Serialize(&wire.bw, &dict, keytable);
    const int cword = int(wire.bw.AlignToWord());
    CDict *pdict = nullptr;
    CBitReader br(wire.aw, cword);
    CDict::Deserialize(&br, &pdict, keytable);
    ASSERT_NE(pdict, nullptr);
    EXPECT_EQ(pdict->refcount, 1);
    EXPECT_EQ(pdict->C(), 4);
    EXPECT_EQ(pdict->GetValue(10).GetInt(), 123456);
    EXPECT_EQ(pdict->GetValue(11).GetFloat(), -2.5f);
    EXPECT_FALSE(pdict->FHasKey(12));
    EXPECT_EQ(pdict->GetValue(13).TypeCode(), kSpliceTypeInt);
    EXPECT_EQ(pdict->GetValue(13).GetInt(), 4);
    EXPECT_TRUE(pdict->GetValue(99).FEqual(varOid));
    EXPECT_FALSE(pdict->FHasKey(100));
    DropObjectRef(reinterpret_cast<CBasic **>(&pdict));
}

TEST(DictBits, WriterStopsAtFifteenEntries)
{
#ifdef NDEBUG
    CDict dict(MEMK_Splice);
    for (int i = 0; i < 20; ++i)
        dict.SetValue(uint64_t(i + 1), VarInt(i));
    SWire wire;
    CDict::Serialize(&wire.bw, &dict, SDictKeyTable{});
    const int cword = int(wire.bw.AlignToWord());
    CDict *pdict = nullptr;
    CBitReader br(wire.aw, cword);
    CDict::Deserialize(&br, &pdict, SDictKeyTable{});
    ASSERT_NE(pdict, nullptr);
    EXPECT_EQ(pdict->C(), 15);
    DropObjectRef(reinterpret_cast<CBasic **>(&pdict));
#else
    GTEST_SKIP() << "asserted in debug builds";
#endif
}

TEST(Dict, IsACountedObjectOfItsOwnClassThatTheLastReleaseDeletes)
{
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, PDictNew(MEMK_Object));
    EXPECT_EQ(pbasic->ClassId(), 520);
    EXPECT_EQ(pbasic->PDescriptor()->m_cid, 520);
    EXPECT_FALSE(pbasic->FWeakRefs());
    EXPECT_EQ(pbasic->refcount, 1);
    DropObjectRef(&pbasic);
    EXPECT_EQ(pbasic, nullptr);
}
