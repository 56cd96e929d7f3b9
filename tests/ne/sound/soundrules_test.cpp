#include "extern/standin/soundengine/soundengine.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundplay.h"
#include "ne/sound/soundrules.h"
#include "ne/world/worldmgr.h"
#include "tests/support/soundinfo.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint64_t khashMulti = 0x100, khashPlain = 0x200, khashQuiet = 0x300;
constexpr uint32_t kidMulti = 61, kidPlain = 62, kidQuiet = 63;
constexpr int64_t kidEmitterA = 5000, kidEmitterB = 7000;

// Sound rules placed in the world: one multi-point event of several sources, two emitter ids,
// and an event that is never occluded.
struct SoundRules : testing::Test
{
    SoundRules() : m_info({{khashMulti, kidMulti}, {khashPlain, kidPlain}, {khashQuiet, kidQuiet}}) {}
    ~SoundRules() override
    {
        for (CLo *plo : m_aplo)
            CLo::Destroy(plo);
        g_worldmgr.ReleaseDestroyedObjects();
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    CSoundRules *PSpawnRules()
    {
        auto *pdata = static_cast<SSoundRulesData *>(PvCreateClassInstance(kcidSoundRulesData, nullptr));
        pdata->m_listmultipoint = {m_amulti, 1};
        pdata->m_listemitter = {m_aidEmitter, 2};
        pdata->m_listnoocclusion = {m_ahashQuiet, 1};
        pdata->m_listkeyed = {m_akeyed, 1};
        pdata->m_listmask = {m_amask, 2};
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
        m_aplo.push_back(plo);
        return static_cast<CSoundRules *>(plo);
    }

    static void Frame()
    {
        g_soundmanager.Update();
        g_soundmanager.UpdateEmitters();
    }

    STestSoundInfo m_info;
    SSoundRulesData::SMultiPointEvent m_amulti[1] = {{int64_t(khashMulti), 0}};
    int64_t m_aidEmitter[2] = {kidEmitterA, kidEmitterB};
    int64_t m_ahashQuiet[1] = {int64_t(khashQuiet)};
    SSoundRulesData::SKeyedRecord m_akeyed[1] = {{42, 4200, 7, 350.0f}};
    SSoundRulesData::SMaskValue m_amask[2] = {{0x6, 10}, {0x1, 20}};
    std::vector<CLo *> m_aplo;
};

TEST_F(SoundRules, AMultiPointEventOnThreeObjectsIsOneInstanceThatEndsWithItsLastHandle)
{
    ASSERT_EQ(g_psoundrules, PSpawnRules());
    CXo axo[3];
    CSound *apsound[3];
    for (int i = 0; i < 3; ++i)
        apsound[i] = PlaySoundOnObjectBone(khashMulti, &axo[i], -1, g_vecZero);
    CSoundInstance *pinst = apsound[0]->m_pinstance;
    for (CSound *psound : apsound)
        EXPECT_EQ(psound->m_pinstance, pinst);
    CSoundEmitter *pemitter = pinst->m_pemitter;
    EXPECT_EQ(pemitter->m_emitterk, EMITTERK_MultiPoint);
    Frame();
    const uint32_t idPlaying = pinst->m_idPlaying;
    EXPECT_EQ(sndeng::CEventPosted(kidMulti, pemitter->m_gameobj), 1);

    apsound[0]->Stop();
    apsound[1]->FadeOut(1.0f);
    Frame();
    EXPECT_TRUE(sndeng::FIsPlaying(idPlaying));
    EXPECT_EQ(pemitter->m_pposHead, pemitter->m_pposTail); // one point left
    EXPECT_EQ(pemitter->m_pposHead->m_ploOwner, &axo[2]);

    apsound[2]->Stop();
    EXPECT_FALSE(sndeng::FIsPlaying(idPlaying));
    Frame();
    EXPECT_EQ(pinst->m_state, SOUNDINSTS_Finalised);

    // A new play while handles still hold the ended one starts it again.
    CSound *psoundAgain = PlaySoundOnObjectBone(khashMulti, &axo[0], -1, g_vecZero);
    EXPECT_EQ(psoundAgain->m_pinstance, pinst);
    Frame();
    EXPECT_EQ(pinst->m_state, SOUNDINSTS_Playing);
    EXPECT_EQ(sndeng::CEventPosted(kidMulti, pemitter->m_gameobj), 2);
    psoundAgain->Stop();
    for (CSound *psound : apsound)
        ReleaseSound(psound);
    ReleaseSound(psoundAgain);
}

TEST_F(SoundRules, EmitterIdsNameSharedEmittersWhileTheirRulesAreCurrent)
{
    EXPECT_EQ(PlaySoundOnEmitterId(khashPlain, kidEmitterA), nullptr); // no rules yet
    PSpawnRules();
    EXPECT_EQ(PlaySoundOnEmitterId(khashPlain, 6000), nullptr); // an id the rules lack
    CSound *psoundA = PlaySoundOnEmitterId(khashPlain, kidEmitterA);
    CSound *psoundA2 = PlaySoundOnEmitterId(khashQuiet, kidEmitterA);
    CSound *psoundB = PlaySoundOnEmitterId(khashPlain, kidEmitterB);
    ASSERT_NE(psoundA, nullptr);
    EXPECT_EQ(psoundA->m_pemitter, psoundA2->m_pemitter);
    EXPECT_NE(psoundA->m_pemitter, psoundB->m_pemitter);
    EXPECT_EQ(psoundA->m_pemitter->m_emitterk, EMITTERK_SoundRules);
    EXPECT_EQ(psoundA->m_pinstance->m_fOccludable, 1);
    EXPECT_EQ(psoundA2->m_pinstance->m_fOccludable, 0);
    EXPECT_EQ(psoundA->m_pinstance->m_fWantsHeroDistance, 0);

    int32_t number = 0;
    float distance = 0;
    EXPECT_EQ(SoundRulesValueByHash(42), 4200);
    EXPECT_TRUE(FindSoundRulesEntry(42, &number, &distance));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(SoundRulesValueByHash(43), -1);
    EXPECT_EQ(SoundRulesMaskValue(0x4), 10);
    EXPECT_EQ(SoundRulesMaskValue(0x9), 20);
    EXPECT_EQ(SoundRulesMaskValue(0x8), 0);

    Frame();
    const uint32_t idPlaying = psoundA->m_pinstance->m_idPlaying;
    ASSERT_TRUE(sndeng::FIsPlaying(idPlaying));

    // Newer rules replace the old ones, whose plays stop at once.
    CSoundRules *prulesOld = g_psoundrules;
    CSoundRules *prulesNew = PSpawnRules();
    EXPECT_EQ(g_psoundrules, prulesNew);
    EXPECT_TRUE(prulesOld->FRemoved());
    EXPECT_FALSE(sndeng::FIsPlaying(idPlaying));
    EXPECT_EQ(psoundA->m_pinstance->m_state, SOUNDINSTS_Finalised);
    CSound *psoundNew = PlaySoundOnEmitterId(khashPlain, kidEmitterA);
    EXPECT_NE(psoundNew->m_pemitter, psoundA->m_pemitter); // a fresh emitter of the new rules
    for (CSound *psound : {psoundA, psoundA2, psoundB, psoundNew})
        ReleaseSound(psound);
}

} // namespace

namespace {

TEST_F(SoundRules, AMultiPointEmitterSendsEveryPointOfItsPlaysAndResendsWhenOneGoes)
{
    PSpawnRules();
    CXo axo[3];
    CSound *apsound[3];
    for (int i = 0; i < 3; ++i) {
        axo[i].SetPosLocal({100.0f * float(i + 1), 0, 0, 1});
        apsound[i] = PlaySoundOnObjectBone(khashMulti, &axo[i], -1, g_vecZero);
    }
    const uint64_t gameobj = apsound[0]->m_pemitter->m_gameobj;
    Frame();
    EXPECT_EQ(sndeng::MultiPositionType(gameobj), 1);
    std::vector<sndeng::SSoundTransform> atransform = sndeng::MultiplePositions(gameobj);
    ASSERT_EQ(atransform.size(), 3u);
    EXPECT_FLOAT_EQ(atransform[2].pos[0], 3.0f); // 300 units, scaled
    EXPECT_EQ(sndeng::MultipleOcclusion(gameobj).size(), 3u);
    Frame(); // nothing moved: not sent again
    EXPECT_EQ(sndeng::CMultiplePositionsSet(gameobj), 1);

    apsound[1]->Stop();
    Frame();
    atransform = sndeng::MultiplePositions(gameobj);
    ASSERT_EQ(atransform.size(), 2u);
    EXPECT_FLOAT_EQ(atransform[1].pos[0], 3.0f);
    for (CSound *psound : apsound) {
        psound->Stop();
        ReleaseSound(psound);
    }
}

} // namespace
