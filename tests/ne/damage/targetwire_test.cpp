#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/damage/target.h"
#include "ne/damage/targetwire.h"
#include "ne/object/lo.h"

#include <bit>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

constexpr int kcWordTest = 32;

using Fields = std::vector<std::pair<uint64_t, int>>; // (value, bits) in stream order

uint32_t U(float x)
{
    return std::bit_cast<uint32_t>(x);
}

struct SStream
{
    std::vector<uint32_t> aw;
    int cbit;
};

SStream Written(const std::function<void(CBitWriter &)> &write)
{
    uint32_t aw[kcWordTest + 1] = {};
    CBitWriter writer(aw, kcWordTest);
    write(writer);
    const int cbit = writer.m_cbitTotal;
    const uint32_t cw = writer.AlignToWord();
    return {std::vector<uint32_t>(aw, aw + cw), cbit};
}

SStream Expected(const Fields &afield)
{
    return Written([&](CBitWriter &w) {
        for (const auto &[v, cbit] : afield)
            w.WriteBits64(v, cbit);
    });
}

SStream OfTarget(const CTarget *ptarget)
{
    return Written([&](CBitWriter &w) { WriteTarget(w, ptarget); });
}

CTarget Target(targetk kind, const SVec4 &vec = g_vecZero, CLo *pobj = nullptr, int jntid = -1)
{
    CTarget target;
    target.m_targetk = kind;
    target.m_vec = vec;
    target.m_pObject = pobj;
    target.m_jntid = jntid;
    return target;
}

class TargetWireTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_snap.m_id = 0x10000003u;
        m_snap.m_pGameObject = &m_objReplicated;
        m_objReplicated.m_psnapobj = &m_snap;
    }

    CSnapObject m_snap;
    CLo m_objReplicated;
    CLo m_objLocal;
};

TEST_F(TargetWireTest, EachKindWritesItsPayloadBitForBit)
{
    const SVec4 vecMiss = {1.0f, -2.0f, 3.5f, 0.25f};
    const SVec4 offset = {0.5f, 0.0f, -1.5f, 0.0f};
    CLo objNoRef;
    objNoRef.m_fNoNetRef = 1;
    CLo objChild;
    objChild.m_pParent = &m_objReplicated;
    const uint32_t dirHalf = QuantizeFloat(0.0f, g_quantTargetDir); // 127
    struct
    {
        const char *pszName;
        CTarget target;
        Fields afield;
    } acase[] = {
        {"step hit on an object without id",
         Target(TARGETK_StepHit, g_vecZero, &m_objLocal),
         {{1, 4}, {0xffffffffu, 32}}},
        {"step hit on a replicated object",
         Target(TARGETK_StepHit, g_vecZero, &m_objReplicated),
         {{1, 4}, {0x10000003u, 32}}},
        {"step miss keeps the raw vector",
         Target(TARGETK_StepMiss, vecMiss, &m_objReplicated),
         {{2, 4}, {0x10000003u, 32}, {U(1.0f), 32}, {U(-2.0f), 32}, {U(3.5f), 32}, {U(0.25f), 32}}},
        {"point outside the world box",
         Target(TARGETK_Point, {0.0f, 0.0f, 30000.0f, 1.0f}),
         {{3, 4}, {0, 1}, {U(0.0f), 32}, {U(0.0f), 32}, {U(30000.0f), 32}}},
        {"point inside the world box",
         Target(TARGETK_Point, {200000.0f, -800000.0f, -1000.0f, 1.0f}),
         {{3, 4}, {1, 1}, {0xfffff, 20}, {0, 22}, {0, 15}}},
        {"object point",
         Target(TARGETK_Object, {200.0f, 0.0f, -200.0f, 1.0f}, &m_objLocal),
         {{4, 4},
          {1, 1},
          {1, 1},
          {0x1fff, 13},
          {QuantizeFloat(0.0f, g_aquantTargetLocalPoint[1]), 13},
          {0, 13}}},
        {"normal",
         Target(TARGETK_Normal, {0.0f, 0.0f, -1.0f, 0.0f}),
         {{5, 4}, {dirHalf, 8}, {dirHalf, 8}, {0, 1}}},
        {"ranged hit on the origin",
         Target(TARGETK_RangedHit, offset, &m_objLocal, -1),
         {{6, 4}, {1, 1}, {U(0.5f), 32}, {U(0.0f), 32}, {U(-1.5f), 32}, {0, 10}}},
        {"ranged miss on a joint",
         Target(TARGETK_RangedMiss, offset, &m_objLocal, 5),
         {{7, 4}, {1, 1}, {U(0.5f), 32}, {U(0.0f), 32}, {U(-1.5f), 32}, {6, 10}}},
        {"step parkour with an empty site",
         Target(TARGETK_StepParkour, g_vecZero, &m_objReplicated),
         {{8, 4}, {0x10000003u, 32}, {1, 1}}},
        {"interact that asks not to be named",
         Target(TARGETK_Interact, g_vecZero, &objNoRef),
         {{9, 4}, {1, 1}}},
        {"interact without a network name", Target(TARGETK_Interact, g_vecZero, &objChild), {{9, 4}, {1, 1}}},
        {"melee target hit", Target(TARGETK_MeleeTargetHit, g_vecZero, &m_objLocal), {{10, 4}, {1, 1}}},
        {"melee target miss", Target(TARGETK_MeleeTargetMiss, vecMiss, nullptr), {{11, 4}, {1, 1}}},
        {"empty target list", Target(TARGETK_TargetList), {{12, 4}, {0, 4}}},
        {"empty target", Target(TARGETK_None), {{0, 4}}},
        {"kind past the list kind", Target(targetk(13)), {{14, 4}}},
        {"damaged kind", Target(targetk(40)), {{0, 4}}},
    };
    for (const auto &c : acase) {
        const SStream written = OfTarget(&c.target);
        const SStream expected = Expected(c.afield);
        EXPECT_EQ(written.aw, expected.aw) << c.pszName;
        EXPECT_EQ(written.cbit, expected.cbit) << c.pszName;
    }
}

TEST_F(TargetWireTest, NullTargetIsFourZeroBits)
{
    const SStream written = OfTarget(nullptr);
    EXPECT_EQ(written.cbit, 4);
    EXPECT_EQ(written.aw, std::vector<uint32_t>{0u});
}

TEST_F(TargetWireTest, TargetListWritesEachTargetWithItsOwnKind)
{
    CTarget normalUp = Target(TARGETK_Normal, {0.0f, 0.0f, 1.0f, 0.0f});
    CTarget normalX = Target(TARGETK_Normal, {1.0f, 0.0f, 0.0f, 0.0f});
    CTarget list = Target(TARGETK_TargetList);
    list.m_aryTargets.Append(&normalUp);
    list.m_aryTargets.Append(&normalX);
    list.m_aryTargets.Append(nullptr);
    const uint32_t dirMid = QuantizeFloat(0.0f, g_quantTargetDir);
    const SStream written = OfTarget(&list);
    const SStream expected = Expected({{12, 4},
                                       {3, 4},
                                       {5, 4},
                                       {dirMid, 8},
                                       {dirMid, 8},
                                       {1, 1},
                                       {5, 4},
                                       {255, 8},
                                       {dirMid, 8},
                                       {1, 1},
                                       {0, 4}});
    EXPECT_EQ(written.aw, expected.aw);
    EXPECT_EQ(written.cbit, 4 + 4 + 2 * (4 + 17) + 4);
}

TEST_F(TargetWireTest, TargetListLongerThanItsCountFieldSendsOnlyWhatTheCountAnnounces)
{
    CTarget normal = Target(TARGETK_Normal, {0.0f, 1.0f, 0.0f, 0.0f});
    CTarget list = Target(TARGETK_TargetList);
    for (int i = 0; i < 20; ++i)
        list.m_aryTargets.Append(&normal);
    const SStream written = OfTarget(&list);
    EXPECT_EQ(written.cbit, 4 + 4 + kcTargetListWireMax * (4 + 17));
    CBitReader reader(written.aw.data(), int(written.aw.size()));
    EXPECT_EQ(reader.ReadBits(4), 12u);
    EXPECT_EQ(reader.ReadBits(4), uint32_t(kcTargetListWireMax));
}

TEST_F(TargetWireTest, PointInsideTheWorldBoxReadsBackNearTheOriginal)
{
    const SVec4 pos = {1234.5f, -56789.0f, 321.0f, 1.0f};
    const CTarget target = Target(TARGETK_Point, pos);
    const SStream written = OfTarget(&target);
    EXPECT_EQ(written.cbit, 4 + 1 + 20 + 22 + 15);
    CBitReader reader(written.aw.data(), int(written.aw.size()));
    EXPECT_EQ(reader.ReadBits(4), 3u);
    const SVec4 posIn = reader.ReadQuantizedVec3(g_aquantTargetWorldPoint);
    EXPECT_NEAR(posIn.x, pos.x, 0.4f);
    EXPECT_NEAR(posIn.y, pos.y, 0.4f);
    EXPECT_NEAR(posIn.z, pos.z, 0.8f);
}

} // namespace
