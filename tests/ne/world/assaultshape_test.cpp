#include "ne/core/frameclock.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/assaultshape.h"
#include "ne/world/shape.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kcidAssaultShapeData = 883;

// Straight assault paths along x at a given y, from x = 0 to x = 2000, and clients whose
// characters stand at x = 0 with their points at x = 1000.
struct SAssaultFixture : ::testing::Test
{
    SAssaultFixture() { m_tickSaved = Tick(); }
    ~SAssaultFixture() override
    {
        for (auto &pclient : m_apclient)
            pclient->Detach();
        for (auto &pshape : m_apshape)
            g_assaultshapemgr.RemoveShape(pshape.get());
        g_assaultshapemgr.SetState(CAssaultShapeManager::STATE_Shutdown);
        g_assaultshapemgr.SetState(CAssaultShapeManager::STATE_Idle);
        Tick() = m_tickSaved;
    }

    static int32_t &Tick() { return g_frameclock.m_aclk[CLOCKK_Game].m_tick; }

    CAssaultShape *PPath(float y, bool fAdd = true)
    {
        auto &akey = m_aakey.emplace_back(2);
        akey[0].pos = {0, y, 0, 1};
        akey[1].pos = {2000, y, 0, 1};
        akey[1].time = 1;
        auto *pdata = static_cast<SShapeData *>(PvCreateClassInstance(kcidAssaultShapeData, nullptr));
        pdata->m_bMode = CURVEK_Linear;
        pdata->m_ckey = 2;
        pdata->m_akey = akey.data();
        m_apshape.push_back(std::make_unique<CAssaultShape>());
        CAssaultShape *pshape = m_apshape.back().get();
        pshape->SetDefinition(pdata);
        pshape->RebuildCurve();
        if (fAdd)
            g_assaultshapemgr.AddShape(pshape);
        return pshape;
    }

    CAssaultShapeClient *PClient(float y, const SAssaultTuning &tuning = g_assaulttuningDefault)
    {
        m_apxo.push_back(std::make_unique<CXo>());
        m_apxo.back()->m_pos = {0, y, 0, 0};
        m_apclient.push_back(new CAssaultShapeClient(m_apxo.back().get(), nullptr, tuning));
        m_apclient.back()->SetPointPos({1000, y, 0, 1});
        return m_apclient.back();
    }

    // One run at the due time: synchronise, evaluate on the job, apply.
    void Cycle()
    {
        Tick() = std::max(Tick(), g_assaultshapemgr.NextRunTick());
        g_assaultshapemgr.Run();
        g_assaultshapemgr.WaitForJob();
        g_assaultshapemgr.Run();
    }

    int32_t m_tickSaved = 0;
    std::vector<std::vector<SCurveKey>> m_aakey;
    std::vector<std::unique_ptr<CAssaultShape>> m_apshape;
    std::vector<std::unique_ptr<CXo>> m_apxo;
    std::vector<CAssaultShapeClient *> m_apclient;
};

TEST_F(SAssaultFixture, ClientTakesTheNearestPathAndTheDirectionOfItsPoint)
{
    CAssaultShape *pshapeFar = PPath(300);
    CAssaultShape *pshapeNear = PPath(100);
    // Without crowding: a client's own assignment counts against its shape too.
    SAssaultTuning tuning = g_assaulttuningDefault;
    tuning.m_wCrowding = 0;
    CAssaultShapeClient *pclient = PClient(0, tuning);
    EXPECT_EQ(g_assaultshapemgr.State(), CAssaultShapeManager::STATE_Waiting);
    EXPECT_TRUE(g_assaultshapemgr.FRegistered());
    Cycle();
    uint8_t bDir = 9;
    EXPECT_EQ(pclient->PShape(&bDir), pshapeNear);
    EXPECT_EQ(bDir, 0) << "the point lies ahead along the curve";
    (void)pshapeFar;

    // A point behind the character along the curve.
    m_apxo[0]->m_pos = {1500, 0, 0, 0};
    pclient->SetPointPos({0, 0, 0, 1});
    Cycle();
    EXPECT_EQ(pclient->PShape(&bDir), pshapeNear);
    EXPECT_EQ(bDir, 1);
}

TEST_F(SAssaultFixture, AfterAWholeSweepTheNextRunIsOnePointTwoSecondsAhead)
{
    PPath(100);
    PClient(0);
    Tick() = 5000;
    Cycle();
    EXPECT_EQ(g_assaultshapemgr.State(), CAssaultShapeManager::STATE_Waiting);
    EXPECT_EQ(g_assaultshapemgr.NextRunTick(), Tick() + 1728);
}

TEST_F(SAssaultFixture, UnsetPointLosesItsShapeAndIsNotEvaluated)
{
    PPath(100);
    CAssaultShapeClient *pclient = PClient(0);
    Cycle();
    ASSERT_NE(pclient->PShape(), nullptr);
    pclient->SetPointObject(nullptr);
    Cycle();
    EXPECT_EQ(pclient->PShape(), nullptr);
    EXPECT_EQ(g_assaultshapemgr.ClientRec(0).m_iBest, -1);
    EXPECT_EQ(g_assaultshapemgr.ShapeRec(0).m_cAssigned, 0);
}

TEST_F(SAssaultFixture, UndirtyClientKeepsItsShapeWithoutScoringOthers)
{
    CAssaultShape *pshapeFirst = PPath(400);
    CAssaultShapeClient *pclient = PClient(0);
    Cycle();
    ASSERT_EQ(pclient->PShape(), pshapeFirst);
    // A better path appears; nothing moved, so the client is not re-evaluated against it.
    CAssaultShape *pshapeBetter = PPath(10);
    Cycle();
    EXPECT_EQ(pclient->PShape(), pshapeFirst);
    // The point moving past the re-check distance makes it look again.
    pclient->SetPointPos({2100, 0, 0, 1});
    Cycle();
    EXPECT_EQ(pclient->PShape(), pshapeBetter);
}

TEST_F(SAssaultFixture, ClientsOfOneSliceSeeEachOthersCrowding)
{
    CAssaultShape *pshapeA = PPath(100);
    CAssaultShape *pshapeB = PPath(150);
    CAssaultShapeClient *pclient1 = PClient(0);
    CAssaultShapeClient *pclient2 = PClient(0);
    Cycle();
    EXPECT_EQ(pclient1->PShape(), pshapeA);
    EXPECT_EQ(pclient2->PShape(), pshapeB) << "the second sees one client on the nearer path";
    EXPECT_EQ(g_assaultshapemgr.ShapeRec(0).m_cAssigned, 1);
    EXPECT_EQ(g_assaultshapemgr.ShapeRec(1).m_cAssigned, 1);
}

TEST_F(SAssaultFixture, ShapesOutOfReachOrTooShortAGapAreNotGiven)
{
    PPath(2000); // beyond the maximum distances
    SAssaultTuning tuning = g_assaulttuningDefault;
    tuning.m_duMinGap = 1500; // more than the 1000 between character and point
    CAssaultShapeClient *pclientGap = PClient(0, tuning);
    PPath(0);
    Cycle();
    EXPECT_EQ(pclientGap->PShape(), nullptr);
}

TEST_F(SAssaultFixture, ManagerGoesIdleAndLeavesItsListWithNoClientLeft)
{
    PPath(100);
    CAssaultShapeClient *pclient = PClient(0);
    Cycle();
    pclient->Detach();
    Tick() = g_assaultshapemgr.NextRunTick();
    g_assaultshapemgr.Run();
    EXPECT_EQ(g_assaultshapemgr.State(), CAssaultShapeManager::STATE_Idle);
    EXPECT_FALSE(g_assaultshapemgr.FRegistered());
    EXPECT_EQ(g_assaultshapemgr.CClient(), 0);
}

TEST_F(SAssaultFixture, ManyPendingClientsSurviveTheirListGrowing)
{
    PPath(100);
    for (int i = 0; i < 40; ++i)
        PClient(0);
    // Taken out while pending: the last pending client moves into its place.
    m_apclient[3]->Detach();
    // A slice ends after 64 queries: two a client here, so the sweep takes two runs.
    Cycle();
    EXPECT_EQ(g_assaultshapemgr.CClient(), 39);
    EXPECT_EQ(g_assaultshapemgr.NextRunTick(), Tick()) << "the sweep is not done";
    Cycle();
    EXPECT_EQ(g_assaultshapemgr.NextRunTick(), Tick() + 1728);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(m_apclient[size_t(i)]->PShape() != nullptr, i != 3) << i;
}

TEST_F(SAssaultFixture, WorldUnloadPutsTheNextRunTenSecondsAway)
{
    PPath(100);
    PClient(0);
    Tick() = 1000;
    g_assaultshapemgr.OnWorldUnload();
    EXPECT_EQ(g_assaultshapemgr.State(), CAssaultShapeManager::STATE_Idle);
    EXPECT_EQ(g_assaultshapemgr.NextRunTick(), 1000 + 14400);
}

TEST_F(SAssaultFixture, PendingShapeRemovedBeforeSyncNeverGetsARecord)
{
    CAssaultShape *pshapeGone = PPath(100);
    CAssaultShape *pshapeKept = PPath(200);
    g_assaultshapemgr.RemoveShape(pshapeGone);
    CAssaultShapeClient *pclient = PClient(0);
    Cycle();
    ASSERT_EQ(g_assaultshapemgr.CShape(), 1);
    EXPECT_EQ(g_assaultshapemgr.PShapeAt(0), pshapeKept);
    EXPECT_EQ(pclient->PShape(), pshapeKept);

    // A live shape removed loses its record at the next synchronisation, and its client.
    g_assaultshapemgr.RemoveShape(pshapeKept);
    pclient->SetPointPos({1000, 0, 2000, 1});
    Cycle();
    EXPECT_EQ(g_assaultshapemgr.CShape(), 0);
}

} // namespace
