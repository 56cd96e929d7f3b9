#include "ne/reflect/classfactory.h"
#include "ne/world/shape.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kcidAssaultShapeData = 883;

// A shape over linear keys with parameter i at key i, placed at an offset so that results show
// the root matrix.
struct SShapeFixture : ::testing::Test
{
    template <class T>
    T *PShape(std::vector<SVec4> apos, uint8_t bMode = CURVEK_Linear, int32_t cidData = kcidShapeData)
    {
        auto &akey = m_aakey.emplace_back(apos.size());
        for (size_t i = 0; i < apos.size(); ++i) {
            akey[i].pos = apos[i];
            akey[i].time = float(i);
        }
        auto *pdata = static_cast<SShapeData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_bMode = bMode;
        pdata->m_ckey = int32_t(akey.size());
        pdata->m_akey = akey.data();
        auto pshape = std::make_unique<T>();
        T *p = pshape.get();
        p->SetDefinition(pdata);
        p->m_pos = m_offset;
        p->RebuildCurve();
        m_apshape.push_back(std::move(pshape));
        return p;
    }

    SVec4 m_offset = {100, 0, 0, 0};
    std::vector<std::vector<SCurveKey>> m_aakey;
    std::vector<std::unique_ptr<CShape>> m_apshape;
};

void ExpectPoint(CPointOnShape *ppt, SVec4 pos, SVec4 normal, float u, float s, const char *psz)
{
    SCOPED_TRACE(psz);
    EXPECT_NEAR(ppt->m_pos.x, pos.x, 1e-3f);
    EXPECT_NEAR(ppt->m_pos.y, pos.y, 1e-3f);
    EXPECT_NEAR(ppt->m_pos.z, pos.z, 1e-3f);
    EXPECT_NEAR(ppt->m_normal.x, normal.x, 1e-3f);
    EXPECT_NEAR(ppt->m_normal.y, normal.y, 1e-3f);
    EXPECT_NEAR(ppt->m_normal.z, normal.z, 1e-3f);
    EXPECT_NEAR(ppt->m_u, u, 1e-3f);
    EXPECT_NEAR(ppt->m_s, s, 1e-3f);
    DropObjectRef(reinterpret_cast<CBasic **>(&ppt));
}

// An L of two legs of 10: along x, then along y, shifted 100 along x by the root matrix.
TEST_F(SShapeFixture, PointNativesAgreeWithClosedFormsOnAnL)
{
    CShape *pshape = PShape<CShape>({{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}});
    EXPECT_FLOAT_EQ(pshape->SMax(), 20.0f);
    EXPECT_FLOAT_EQ(pshape->UMax(), 2.0f);
    EXPECT_FALSE(pshape->FClosed());

    const SVec4 ex = {1, 0, 0, 0}, ey = {0, 1, 0, 0}, zero = {0, 0, 0, 0};
    ExpectPoint(PPointFromU(pshape, 0.5f), {105, 0, 0, 0}, ex, 0.5f, 5, "POINT_FROM_U");
    ExpectPoint(PPointBegin(pshape), {100, 0, 0, 0}, ex, 0, 0, "POINT_BEGIN");
    ExpectPoint(PPointEnd(pshape), {110, 10, 0, 0}, ey, 2, 20, "POINT_END");
    ExpectPoint(PPointFromS(pshape, 15), {110, 5, 0, 0}, ey, 1.5f, 15, "POINT_FROM_S");
    ExpectPoint(PPointAtDistanceFromU(pshape, 0.5f, 10), {110, 5, 0, 0}, ey, 1.5f, 15,
                "POINT_AT_DISTANCE_FROM_U");
    ExpectPoint(PPointClosestAll(pshape, {103, -4, 0, 1}), {103, 0, 0, 0}, ex, 0.3f, 3, "POINT_CLOSEST_ALL");
    ExpectPoint(PPointClosestFromU(pshape, {114, 7, 0, 1}, 1.2f), {110, 7, 0, 0}, ey, 1.7f, 17,
                "POINT_CLOSEST_FROM_U");
    // A vertical segment beside the second leg: the normal is not a query output.
    ExpectPoint(PPointClosestToLineSegmentAll(pshape, {112, 2, 5, 1}, {112, 2, -5, 1}), {110, 2, 0, 0}, zero,
                1.2f, 12, "POINT_CLOSEST_TO_LINE_SEGMENT_ALL");
    const float y = std::sqrt(44.0f);
    ExpectPoint(PPointFurthestInSphere(pshape, {100, 0, 0, 1}, 12), {110, y, 0, 0}, zero, 1 + y / 10, 10 + y,
                "POINT_FURTHEST_IN_SPHERE");

    CPointOnShape *ppt = PPointBegin(pshape);
    EXPECT_EQ(ppt->PShape(), pshape);
    m_apshape.clear();
    EXPECT_EQ(ppt->PShape(), nullptr) << "the point holds its shape weakly";
    DropObjectRef(reinterpret_cast<CBasic **>(&ppt));
}

TEST_F(SShapeFixture, AssaultShapeQualifiesOnlyWithASetCurveOfDistinctConsecutiveKeys)
{
    const SVec4 a = {0, 0, 0, 1}, b = {5, 0, 0, 1}, aNear = {0.00005f, 0, 0, 1};
    const struct
    {
        std::vector<SVec4> apos;
        uint8_t bMode;
        bool fQualifies;
        const char *psz;
    } acase[] = {
        {{a, a, b}, CURVEK_Linear, false, "[A, A, B]"},
        {{a, b, a}, CURVEK_Linear, true, "[A, B, A]"},
        {{a, aNear, b}, CURVEK_Hermite, false, "keys closer than 0.0001"},
        {{a}, CURVEK_Linear, false, "one key"},
        {{a, b}, CURVEK_Unset, false, "unset curve"},
        {{a, b}, 128, false, "mode 128"},
    };
    for (const auto &c : acase)
        EXPECT_EQ(PShape<CAssaultShape>(c.apos, c.bMode, kcidAssaultShapeData)->FQualifies(), c.fQualifies)
            << c.psz;
}

} // namespace
