#include "ne/character/step.h"
#include "ne/character/stepdata.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damagequeue.h"
#include "ne/damage/damagerec.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kcidBreakableData = 744;
constexpr uint64_t khashTagBlunt = 0x5a5a01ull;
constexpr uint64_t khashTagKillVolume = 0x67fae660d8cdbce4ull;
constexpr uint64_t khashTagThrow = 0x2d5f1dbe0ull;
constexpr uint64_t khashTagKill = 0x6a2aca8ull;

// A source or delegate that writes down what the queue asks of it and what the result holds
// when it is finalised. Its merge cancels the incoming record, or the queued one when asked.
class CRecordingLo final : public CLo
{
public:
    void CancelDamageRecord(CDamageRec *precQueued, CDamageRec *precIncoming) override
    {
        m_alog.push_back(m_strName + " merge");
        (m_fKeepIncoming ? precQueued : precIncoming)->Cancel();
    }
    void OnAdjustDamageRecord(CDamageRec *prec) override
    {
        m_alog.push_back(m_strName + " adjust record");
        if (m_fCancelRecord)
            prec->Cancel();
    }
    void OnAdjustDamageResult(CDamageRec *, CDamageResult *) override { m_alog.push_back(m_strName + " adjust result"); }
    void OnFinalizeDamageResult(CDamageRec *, CDamageResult *presult) override
    {
        m_alog.push_back(m_strName + " finalize " + std::to_string(presult->state));
        m_grfFinal = presult->grf;
        m_hpFinal = presult->flHealthDamage;
        m_bpFinal = presult->flBlockDamage;
    }
    void OnDelegateAdjustDamageRecord(CDamageRec *) override { m_alog.push_back(m_strName + " delegate record"); }
    void OnDelegateAdjustDamageResult(CDamageRec *, CDamageResult *) override
    {
        m_alog.push_back(m_strName + " delegate result");
    }
    void OnDelegateFinalizeDamageResult(CDamageRec *, CDamageResult *) override
    {
        m_alog.push_back(m_strName + " delegate finalize");
    }

    std::string m_strName = "source";
    std::vector<std::string> m_alog;
    bool m_fKeepIncoming = false;
    bool m_fCancelRecord = false;
    uint32_t m_grfFinal = 0;
    float m_hpFinal = 0.0f;
    float m_bpFinal = 0.0f;
};

struct SDamageQueueFixture : SWorldObjectsFixture
{
    SDamageQueueFixture()
    {
        Queue().Clear();
        Queue().HitRemove(nullptr, -1);
        m_arbiter.emplace();
        m_arbiter->m_arySupportedDamageTag = {khashTagBlunt, khashTagKillVolume, khashTagThrow, khashTagKill};
        m_pstep = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    }
    ~SDamageQueueFixture() override
    {
        Queue().Clear();
        Queue().HitRemove(nullptr, -1);
        Queue().m_aryForget.Free();
    }
    static CDamageQueue &Queue() { return g_worldmgr.m_damagequeue; }

    // A blunt hit of the attack dmgts on the target, from the recording source.
    SDamageInfo Hit(CLo *ploTarget, int32_t dmgts, float hp = 10.0f, float bp = 4.0f)
    {
        SDamageInfo info;
        info.Init();
        info.m_dmgts = dmgts;
        info.TargetSet(ploTarget, nullptr);
        info.SourceSet(&m_source, nullptr, ~0ull);
        info.TagsSet({khashTagBlunt});
        info.DamageHitPointsSet(hp);
        info.DamageBlockPointsSet(bp);
        return info;
    }
    size_t CLogged(const std::string &str) const
    {
        return size_t(std::count(m_source.m_alog.begin(), m_source.m_alog.end(), str));
    }

    std::optional<CDamageArbiter> m_arbiter;
    CRecordingLo m_source;
    CStep *m_pstep = nullptr;
};

} // namespace

TEST_F(SDamageQueueFixture, AQueuedHitResolvesAtTheUpdateThroughTheHooksIntoAnAppliedResult)
{
    CRecordingLo delegate;
    delegate.m_strName = "delegate";
    SDamageInfo info = Hit(m_pstep, 7);
    info.DelegateSet(&delegate, ~0ull);
    info.Submit(false);
    ASSERT_EQ(Queue().m_aryRec.C(), 1);
    EXPECT_EQ(Queue().m_aryRec[0]->m_info.m_state, 2u);
    EXPECT_EQ(m_source.m_alog, std::vector<std::string>{"source adjust record"});
    EXPECT_FALSE(Queue().FHit(m_pstep, 7));

    Queue().Update();
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());
    EXPECT_EQ(m_source.m_alog, (std::vector<std::string>{"source adjust record", "source adjust result",
                                                         "source finalize 2"}));
    EXPECT_EQ(delegate.m_alog, (std::vector<std::string>{"delegate delegate record", "delegate delegate result",
                                                         "delegate delegate finalize"}));
    EXPECT_EQ(m_source.m_hpFinal, -10.0f); // damage is a negative change
    EXPECT_EQ(m_source.m_bpFinal, -4.0f);
    EXPECT_TRUE(Queue().FHit(m_pstep, 7));

    // The same attack cannot hit again; an immediate hit of another attack resolves at once.
    info.Submit(false);
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());
    Hit(m_pstep, 8, 3).Submit(true);
    EXPECT_EQ(CLogged("source finalize 2"), 2u);
    EXPECT_EQ(m_source.m_hpFinal, -3.0f);
}

TEST_F(SDamageQueueFixture, RecordsOfOneAttackOnOneTargetAreMergedButThoseWithoutTimeStampAreNot)
{
    // No source object: the incoming record is cancelled.
    SDamageInfo infoNoSource;
    infoNoSource.Init();
    infoNoSource.m_dmgts = 3;
    infoNoSource.TargetSet(m_pstep, nullptr);
    infoNoSource.Submit(false);
    infoNoSource.DamageHitPointsSet(50);
    infoNoSource.Submit(false);
    ASSERT_EQ(Queue().m_aryRec.C(), 1);
    EXPECT_EQ(Queue().m_aryRec[0]->m_info.m_damageHitPoints, 0.0f);

    // The source decides: here it keeps the incoming record.
    m_source.m_fKeepIncoming = true;
    Hit(m_pstep, 4, 1).Submit(false);
    Hit(m_pstep, 4, 2).Submit(false);
    ASSERT_EQ(Queue().m_aryRec.C(), 2);
    EXPECT_EQ(Queue().m_aryRec[1]->m_info.m_damageHitPoints, 2.0f);
    EXPECT_EQ(CLogged("source merge"), 1u);

    // Time stamp -1, or another target: no merge.
    CLo *ploOther = PSpawn(kcidStepData, ~0ull);
    Hit(m_pstep, -1).Submit(false);
    Hit(m_pstep, -1).Submit(false);
    Hit(ploOther, 4).Submit(false);
    EXPECT_EQ(Queue().m_aryRec.C(), 5);
    EXPECT_EQ(CLogged("source merge"), 1u);
}

TEST_F(SDamageQueueFixture, IntakeDropsRecordsTheArbiterDoesNotAccept)
{
    SDamageInfo infoNoTarget = Hit(nullptr, 1);
    infoNoTarget.Submit(false);
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());

    SDamageInfo infoUnsupported = Hit(m_pstep, 1);
    m_arbiter->m_arySupportedDamageTag = {khashTagKill};
    infoUnsupported.Submit(false);
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());

    m_arbiter->m_arySupportedDamageTag.clear(); // nothing supported: only untagged records pass
    infoUnsupported.Submit(false);
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());
    SDamageInfo infoUntagged;
    infoUntagged.Init();
    infoUntagged.TargetSet(m_pstep, nullptr);
    infoUntagged.Submit(false);
    EXPECT_EQ(Queue().m_aryRec.C(), 1);

    // A record the source's hook cancels goes nowhere.
    m_arbiter->m_arySupportedDamageTag = {khashTagBlunt};
    m_source.m_fCancelRecord = true;
    Hit(m_pstep, 2).Submit(true);
    Hit(m_pstep, 2).Submit(false);
    EXPECT_EQ(Queue().m_aryRec.C(), 1);
    EXPECT_FALSE(Queue().FHit(m_pstep, 2));
}

TEST_F(SDamageQueueFixture, WithoutAnArbiterNothingIsQueuedOrResolved)
{
    SDamageInfo info = Hit(m_pstep, 1);
    m_arbiter.reset();
    info.Submit(false);
    info.Submit(true);
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());
    EXPECT_EQ(CLogged("source adjust result"), 0u);
}

TEST_F(SDamageQueueFixture, ResolutionDropsHitsOnAbsentTargetsGoneSourcesAndAttacksThatAlreadyHit)
{
    // A target not in the world: no result and no hit-list entry.
    m_pstep->RequestRemove();
    ASSERT_FALSE(m_pstep->FAdded());
    Hit(m_pstep, 1).Submit(true);
    EXPECT_FALSE(Queue().FHit(m_pstep, 1));
    EXPECT_EQ(CLogged("source adjust result"), 0u);

    // A source gone by the time the record resolves.
    CLo *ploTarget = PSpawn(kcidStepData, ~0ull);
    {
        CRecordingLo sourceShort;
        SDamageInfo info = Hit(ploTarget, 2);
        info.SourceSet(&sourceShort, nullptr, ~0ull);
        info.Submit(false);
    }
    Queue().Update();
    EXPECT_FALSE(Queue().FHit(ploTarget, 2));

    // Queued, then the same attack resolves at once: the queued one is spent when its turn comes.
    Hit(ploTarget, 3).Submit(false);
    Hit(ploTarget, 3).Submit(true);
    EXPECT_EQ(CLogged("source finalize 2"), 1u);
    Queue().Update();
    EXPECT_EQ(CLogged("source finalize 2"), 1u);
}

TEST_F(SDamageQueueFixture, AResultWithNothingToApplyIsAdjustedButNeitherFinalisedNorDispatched)
{
    CLo *ploBreakable = PSpawn(kcidBreakableData, ~0ull);
    SDamageInfo info = Hit(ploBreakable, 1); // amounts reach characters only
    info.LoggableSet(0);
    info.Submit(true);
    EXPECT_EQ(CLogged("source adjust result"), 1u);
    EXPECT_EQ(CLogged("source finalize 2"), 0u);
    EXPECT_TRUE(Queue().FHit(ploBreakable, 1)); // the attack is spent all the same
}

TEST_F(SDamageQueueFixture, SpecialTagsDecideTheOutcomeThatReachesTheVictim)
{
    struct SCase
    {
        const char *pszName;
        uint64_t hashTag;
        bool fStep;
        uint32_t grfExpected;
        float hpExpected;
    };
    const SCase acase[] = {
        {"kill volume", khashTagKillVolume, false, kfDamageResultDestroy, 0.0f},
        {"throw", khashTagThrow, false, kfDamageResultVelocities, 0.0f},
        {"kill", khashTagKill, true, kfDamageResultAdjustHitPoints, -std::numeric_limits<float>::max()},
        {"blunt on a character", khashTagBlunt, true, kfDamageResultAdjustHitPoints | kfDamageResultAdjustBlockPoints,
         -10.0f},
    };
    for (const SCase &cs : acase) {
        CLo *ploVictim = PSpawn(cs.fStep ? kcidStepData : kcidBreakableData, ~0ull);
        SDamageInfo info = Hit(ploVictim, -1);
        info.TagsSet({cs.hashTag});
        info.ThrowSet({1, 2, 3, 0}, {0, 0, 1, 0});
        info.Submit(true);
        EXPECT_EQ(m_source.m_grfFinal, cs.grfExpected) << cs.pszName;
        EXPECT_EQ(m_source.m_hpFinal, cs.hpExpected) << cs.pszName;
        m_source.m_grfFinal = 0;
        m_source.m_hpFinal = 0.0f;
    }
    // The destroy reached the victim's damage operation: it left the world.
    EXPECT_FALSE(m_aploTop[1]->FAdded());
}

TEST_F(SDamageQueueFixture, AForgottenTimeStampLosesTheHitItsQueuedRecordLeaves)
{
    Hit(m_pstep, 9).Submit(false);
    Queue().HitRemove(nullptr, 9);
    EXPECT_EQ(Queue().m_aryForget.C(), 1);
    Queue().Update();
    EXPECT_EQ(CLogged("source finalize 2"), 1u);
    EXPECT_FALSE(Queue().FHit(m_pstep, 9));
    EXPECT_TRUE(Queue().m_aryForget.FEmpty());

    // Without a queued record of it, a time stamp is not remembered.
    Queue().HitFindOrAdd(m_pstep, 10);
    Queue().HitRemove(nullptr, 10);
    EXPECT_TRUE(Queue().m_aryForget.FEmpty());
    EXPECT_FALSE(Queue().FHit(m_pstep, 10));
}

TEST_F(SDamageQueueFixture, HitEntriesLeaveWithTheirObjectAndSuppressionIsOnePerPair)
{
    CLo *ploOther = PSpawn(kcidStepData, ~0ull);
    CDamageQueue::SHit *phit = Queue().HitFindOrAdd(m_pstep, 1);
    EXPECT_EQ(Queue().HitFindOrAdd(m_pstep, 1), phit);
    Queue().HitFindOrAdd(m_pstep, 2);
    Queue().HitFindOrAdd(ploOther, 1);
    EXPECT_EQ(Queue().m_aryHit.C(), 3);

    // A suppressed pair takes no damage from that attack.
    Hit(m_pstep, 1).Submit(true);
    EXPECT_EQ(CLogged("source adjust record"), 0u);

    m_pstep->RequestRemove();
    EXPECT_FALSE(Queue().FHit(m_pstep, 1));
    EXPECT_FALSE(Queue().FHit(m_pstep, 2));
    EXPECT_TRUE(Queue().FHit(ploOther, 1));
}

TEST_F(SDamageQueueFixture, APredictionIsAdjustedButLeavesTheRecordAndTheHitListAlone)
{
    CDamageRec *prec = CDamageRec::PAlloc(Hit(m_pstep, 5));
    ASSERT_NE(prec, nullptr);
    CDamageResult *presult = prec->PredictResult();
    ASSERT_NE(presult, nullptr);
    EXPECT_EQ(presult->state, 0);
    EXPECT_EQ(presult->flHealthDamage, -10.0f);
    EXPECT_TRUE(prec->m_info.FHasTagAt88(khashDamageTagPrediction));
    EXPECT_EQ(prec->m_info.m_state, 0u);
    EXPECT_FALSE(Queue().FHit(m_pstep, 5));
    EXPECT_EQ(m_source.m_alog, (std::vector<std::string>{"source adjust record", "source adjust result"}));
    presult->Release();

    m_source.m_fCancelRecord = true;
    EXPECT_EQ(prec->PredictResult(), nullptr);

    // The record can still be handed over itself: the source's hook cancels it again.
    prec->Trigger(false);
    EXPECT_TRUE(Queue().m_aryRec.FEmpty());
    prec->Release();
}
