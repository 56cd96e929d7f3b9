#include "ne/core/frameclock.h"
#include "ne/object/outlineparams.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/object/wispenparams.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

struct SWispenFixture : SWorldObjectsFixture
{
    CSo *PSo(uint64_t nameid) { return static_cast<CSo *>(PSpawn(kcidSoData, nameid)); }

    static CWispenParams *PRecord(int32_t nPriority, uint64_t keyGlob = ~0ull)
    {
        auto *pwispen = new CWispenParams;
        pwispen->m_nPriority = nPriority;
        pwispen->m_keyGlob = keyGlob;
        return pwispen;
    }
};

} // namespace

TEST_F(SWispenFixture, TheHighestPriorityWinsAndTheNewerTakesATie)
{
    CSo *pso = PSo(0x51);
    CWispenParams *pwispenLow = PRecord(1), *pwispenHigh = PRecord(5), *pwispenTie = PRecord(5);
    CWispenParams *pwispenMesh = PRecord(9, 0x77);
    EXPECT_EQ(pso->PWispenParamsForKey(~0ull), nullptr);
    for (CWispenParams *pwispen : {pwispenLow, pwispenHigh, pwispenTie, pwispenMesh})
        pso->ApplyWispenParams(pwispen);
    EXPECT_EQ(pso->PWispenParamsForKey(~0ull), pwispenTie);
    EXPECT_EQ(pso->PWispenParamsForKey(0x77), pwispenMesh);
    EXPECT_EQ(pso->PWispenParamsForKey(0x78), pwispenTie);

    pso->RetractWispenParams(pwispenTie);
    EXPECT_EQ(pso->PWispenParamsForKey(~0ull), pwispenHigh);
    EXPECT_EQ(pwispenTie->m_psoOwner, nullptr);
    for (CWispenParams *pwispen : {pwispenLow, pwispenHigh, pwispenTie, pwispenMesh})
        delete pwispen; // the applied ones retract themselves
    EXPECT_EQ(pso->m_wispenList.m_pFirst, nullptr);
    EXPECT_EQ(pso->m_wispenList.m_pLast, nullptr);
}

TEST_F(SWispenFixture, ARecordBelongsToOneObjectAtATimeAndOnlyItsOwnerRetractsIt)
{
    CSo *psoA = PSo(0x52);
    CSo *psoB = PSo(0x53);
    CWispenParams *pwispen = PRecord(0);
    psoA->ApplyWispenParams(pwispen);
    psoA->ApplyWispenParams(pwispen); // twice is once
    psoB->ApplyWispenParams(pwispen);
    psoB->RetractWispenParams(pwispen);
    EXPECT_EQ(pwispen->m_psoOwner, psoA);
    EXPECT_EQ(psoA->m_wispenList.m_pFirst, pwispen);
    EXPECT_EQ(psoA->m_wispenList.m_pLast, pwispen);
    EXPECT_EQ(psoB->m_wispenList.m_pFirst, nullptr);

    // The owner's end frees the record for another object.
    DestroyAll();
    EXPECT_EQ(pwispen->m_psoOwner, nullptr);
    EXPECT_EQ(pwispen->m_pwispenNext, nullptr);
    CSo *psoC = PSo(0x54);
    psoC->ApplyWispenParams(pwispen);
    EXPECT_EQ(pwispen->m_psoOwner, psoC);
    delete pwispen;
}

TEST_F(SWispenFixture, ResetRestoresTheDefaultsAndKeepsTheOwner)
{
    CSo *pso = PSo(0x55);
    CWispenParams *pwispen = PRecord(7, 0x99);
    pwispen->m_gStrength = -3.0f;
    pso->ApplyWispenParams(pwispen);
    pwispen->Reset();
    EXPECT_EQ(pwispen->m_nPriority, 0);
    EXPECT_EQ(pwispen->m_keyGlob, ~0ull);
    EXPECT_EQ(pwispen->m_gStrength, 1.0f);
    EXPECT_EQ(pwispen->m_color.y, 1.0f);
    EXPECT_EQ(pwispen->m_psoOwner, pso);
    delete pwispen;
}

TEST_F(SWispenFixture, OutlinesAreStampedWhileAppliedAndTheNewerTakesATie)
{
    CSo *pso = PSo(0x56);
    int32_t &tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickSaved = tickNow;
    tickNow = 5000;
    auto *poutlineOld = new COutlineParams;
    auto *poutlineNew = new COutlineParams;
    auto *poutlineLow = new COutlineParams;
    poutlineOld->m_block.m_nPriority = poutlineNew->m_block.m_nPriority = 2;
    poutlineLow->m_block.m_nPriority = 1;
    for (COutlineParams *poutline : {poutlineOld, poutlineNew, poutlineLow})
        pso->ApplyOutlineParams(poutline);
    EXPECT_EQ(poutlineNew->m_block.m_tickApplied, 5000);
    EXPECT_EQ(pso->PBestOutline(), &poutlineNew->m_block);

    // Applied elsewhere already: nothing changes; retracted: the stamp goes.
    CSo *psoOther = PSo(0x57);
    psoOther->ApplyOutlineParams(poutlineNew);
    EXPECT_EQ(poutlineNew->m_block.m_psoOwner, pso);
    pso->RetractOutlineParams(poutlineNew);
    EXPECT_EQ(poutlineNew->m_block.m_tickApplied, -14400);
    EXPECT_EQ(pso->PBestOutline(), &poutlineOld->m_block);

    delete poutlineOld; // retracts itself
    EXPECT_EQ(pso->PBestOutline(), &poutlineLow->m_block);
    DestroyAll();
    EXPECT_EQ(poutlineLow->m_block.m_psoOwner, nullptr);
    EXPECT_EQ(poutlineLow->m_block.m_tickApplied, -14400);
    delete poutlineNew;
    delete poutlineLow;
    tickNow = tickSaved;
}
