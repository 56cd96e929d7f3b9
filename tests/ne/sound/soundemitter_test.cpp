#include "extern/standin/soundengine/soundengine.h"
#include "ne/character/step.h"
#include "ne/object/so.h"
#include "ne/reflect/nametable.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundplay.h"
#include "tests/support/soundinfo.h"

#include <gtest/gtest.h>
#include <new>

namespace {

int CEmitters()
{
    int c = 0;
    for (CSoundEmitter *pemitter = CSoundEmitter::PFirst(); pemitter; pemitter = pemitter->m_pemitterNext)
        ++c;
    return c;
}

struct SoundEmitters : testing::Test
{
    ~SoundEmitters() override { CSoundEmitter::UpdateAll(); }
};

TEST_F(SoundEmitters, OneObjectPositionSharesOneEmitterAndEachOtherPositionHasItsOwn)
{
    CXo xo;
    const int cBefore = CEmitters();
    CSoundEmitterPos *ppos = AcquireObjectEmitter(&xo, 2, {1, 2, 3, 0});
    ASSERT_NE(ppos, nullptr);
    EXPECT_EQ(AcquireObjectEmitter(&xo, 2, {1, 2, 3, 7}), ppos); // w is not compared
    EXPECT_EQ(ppos->m_cRef, 1);                                  // the map's own
    CSoundEmitterPos *pposOffset = AcquireObjectEmitter(&xo, 2, {1, 2, 4, 0});
    CSoundEmitterPos *pposBone = AcquireObjectEmitter(&xo, -1, {1, 2, 3, 0});
    EXPECT_NE(pposOffset->m_pemitter, ppos->m_pemitter);
    EXPECT_NE(pposBone->m_pemitter, ppos->m_pemitter);
    EXPECT_EQ(CEmitters(), cBefore + 3);
    EXPECT_EQ(AcquireObjectEmitter(nullptr, -1, {}), nullptr);

    const uint64_t gameobj = ppos->m_pemitter->m_gameobj;
    EXPECT_GE(gameobj, kgameobjFirstEmitter);
    EXPECT_TRUE(sndeng::FIsGameObjRegistered(gameobj));
    CSoundEmitter::UpdateAll(); // the map still holds them
    EXPECT_EQ(CEmitters(), cBefore + 3);
}

TEST_F(SoundEmitters, AnOwnersDeathReleasesItsPositionsAndTheUpdateFreesThem)
{
    const int cBefore = CEmitters();
    alignas(CXo) unsigned char abObject[sizeof(CXo)];
    CXo *pxo = new (abObject) CXo;
    CSoundEmitterPos *ppos = AcquireObjectEmitter(pxo, -1, {});
    ppos->AddRef(); // a handle keeps the position past its owner
    AcquireObjectEmitter(pxo, 0, {});
    const uint64_t gameobj = ppos->m_pemitter->m_gameobj;
    pxo->~CXo();
    EXPECT_EQ(ppos->m_ploOwner, nullptr);
    EXPECT_EQ(ppos->m_fInMap, 0);
    EXPECT_EQ(ppos->m_cRef, 1);

    CSoundEmitter::UpdateAll();
    EXPECT_EQ(CEmitters(), cBefore + 1); // the held one stays
    EXPECT_TRUE(sndeng::FIsGameObjRegistered(gameobj));
    ppos->Release();
    CSoundEmitter::UpdateAll();
    EXPECT_EQ(CEmitters(), cBefore);
    EXPECT_FALSE(sndeng::FIsGameObjRegistered(gameobj));

    // A new object at the dead one's address gets a fresh position, not the old one's.
    CXo *pxoNew = new (abObject) CXo;
    CSoundEmitterPos *pposNew = AcquireObjectEmitter(pxoNew, -1, {});
    EXPECT_EQ(pposNew->m_ploOwner, pxoNew);
    EXPECT_EQ(pposNew->m_cRef, 1);
    EXPECT_NE(pposNew->m_pemitter->m_gameobj, gameobj);
    pxoNew->~CXo();
}

TEST_F(SoundEmitters, DeferredSwitchesAndParametersAreSentOnceWhenFlushed)
{
    CXo xo;
    CSoundEmitter *pemitter = AcquireObjectEmitter(&xo, -1, {})->m_pemitter;
    const uint64_t gameobj = pemitter->m_gameobj;
    pemitter->SetRtpc(31, 2.0f);
    pemitter->SetSwitch(11, 21, true);
    EXPECT_EQ(sndeng::CSwitchSet(11, gameobj), 0);
    pemitter->FlushCache();
    pemitter->SetSwitch(11, 21, true); // unchanged: not sent again
    pemitter->SetRtpc(31, 2.0f);
    pemitter->FlushCache();
    EXPECT_EQ(sndeng::CSwitchSet(11, gameobj), 1);
    EXPECT_EQ(sndeng::SwitchState(11, gameobj), 21u);
    float value = 0.0f;
    ASSERT_TRUE(sndeng::FGetRTPCValue(31, gameobj, &value));
    EXPECT_EQ(value, 2.0f);

    pemitter->SetSwitch(11, 22, false); // at once, past the cache
    EXPECT_EQ(sndeng::SwitchState(11, gameobj), 22u);
    EXPECT_EQ(sndeng::CSwitchSet(11, gameobj), 2);
    EXPECT_EQ(pemitter->SetSwitchFromEnum(0x7fff1234, 0, true), -1); // a group without an enum row
}

} // namespace

namespace {

// One frame's sending, then the emitter update.
void FlushFrame()
{
    g_soundmanager.Update();
    g_soundmanager.UpdateEmitters();
}

struct SoundFlush : SoundEmitters
{
    SoundFlush() : m_info({{0x100, 71}}) {}
    STestSoundInfo m_info;
};

TEST_F(SoundFlush, APositionIsSentInTheEnginesSpaceAndAgainOnlyAfterMovingFortyUnits)
{
    CXo xo;
    xo.SetPosLocal({1000, 2000, 300, 1});
    CSound *psound = PlaySoundOnObjectBone(0x100, &xo, -1, {0, 0, 50, 0});
    const uint64_t gameobj = psound->m_pemitter->m_gameobj;
    FlushFrame();
    sndeng::SSoundTransform transform;
    ASSERT_TRUE(sndeng::FGetPosition(gameobj, &transform));
    EXPECT_FLOAT_EQ(transform.pos[0], 10.0f);
    EXPECT_FLOAT_EQ(transform.pos[1], -20.0f);
    EXPECT_FLOAT_EQ(transform.pos[2], 3.5f);
    EXPECT_FLOAT_EQ(transform.top[2], 1.0f);
    EXPECT_EQ(sndeng::COcclusionSet(gameobj), 1); // new positions send their occlusion once
    EXPECT_EQ(sndeng::OcclusionSet(gameobj), 0.0f);
    float dist = 0;
    ASSERT_TRUE(sndeng::FGetRTPCValue(640949982, gameobj, &dist));
    EXPECT_NEAR(dist, Length(SVec4{10, 20, 3, 0}), 1e-3f);

    const struct
    {
        float dx;
        int cSent;
    } acase[] = {{39.0f, 1}, {1.5f, 2}, {39.0f, 2}}; // from the last point sent
    SVec4 pos = {1000, 2000, 300, 1};
    for (const auto &c : acase) {
        pos.x += c.dx;
        xo.SetPosLocal(pos);
        FlushFrame();
        EXPECT_EQ(sndeng::CPositionSet(gameobj), c.cSent) << c.dx;
    }
    EXPECT_EQ(psound->GetPosition().z, 350.0f);
    psound->Stop();
    ReleaseSound(psound);
}

TEST_F(SoundFlush, ASoundPlacedAtAWorldPointIsHeardThereFacingItsDirection)
{
    CSound *psound = PlaySoundNoEmitter(0x100);
    psound->SetPosition({500, 0, 0, 1});
    psound->SetDirection({0, 1, 0, 0});
    FlushFrame();
    sndeng::SSoundTransform transform;
    ASSERT_TRUE(sndeng::FGetPosition(psound->m_pemitter->m_gameobj, &transform));
    EXPECT_FLOAT_EQ(transform.pos[0], 5.0f);
    EXPECT_FLOAT_EQ(transform.front[1], -1.0f);
    EXPECT_EQ(psound->GetPosition().x, 500.0f);
    EXPECT_EQ(InstanceFromPlayingId(psound->m_pinstance->m_idPlaying), psound->m_pinstance);
    EXPECT_EQ(InstanceFromPlayingId(0), nullptr);
    psound->Stop();
    ReleaseSound(psound);
}

} // namespace

namespace {

TEST_F(SoundEmitters, AMapPositionAloneInTheMapGoesWithADeadOrFarCharacterAndStaysForOthers)
{
    g_soundmanager.m_posListener = g_vecOrigin;
    const struct
    {
        const char *pszName;
        bool fCharacter;
        int32_t deathState;
        float x;
        bool fKept;
    } acase[] = {
        {"near living character", true, 0, 5000.0f, true},
        {"far living character", true, 0, 6500.0f, false},
        {"dead character", true, 3, 10.0f, false},
        {"downed character", true, 2, 10.0f, true},
        {"other object far away", false, 0, 9000.0f, true},
    };
    for (const auto &c : acase) {
        CStep step;
        CXo xo;
        CXo *pxo = c.fCharacter ? static_cast<CXo *>(&step) : &xo;
        step.m_deathState = c.deathState;
        pxo->SetPosLocal({c.x, 0, 0, 1});
        pxo->CacheWorldMatrix(); // a solving object is heard from its cached palette
        CSoundEmitterPos *ppos = AcquireObjectEmitter(pxo, -1, {});
        const uint64_t gameobj = ppos->m_pemitter->m_gameobj;
        CSoundEmitter::UpdateAll();
        EXPECT_EQ(sndeng::FIsGameObjRegistered(gameobj), c.fKept) << c.pszName;
        if (c.fKept) {
            EXPECT_EQ(AcquireObjectEmitter(pxo, -1, {}), ppos) << c.pszName;
        }
    }
    CSoundEmitter::UpdateAll();
}

TEST_F(SoundEmitters, APositionOutlivingItsOwnerStaysWhereTheOwnerWasLastHeard)
{
    auto *pxo = new CXo;
    pxo->SetPosLocal({300, 400, 0, 1});
    CSoundEmitterPos *ppos = AcquireObjectEmitter(pxo, -1, {0, 0, 10, 0});
    ppos->AddRef(); // a handle's
    ppos->UpdateMotion(0.0f);
    delete pxo;
    EXPECT_EQ(ppos->PosWorld().x, 300.0f);
    EXPECT_EQ(ppos->PosWorld().z, 10.0f);
    ppos->Release();
}

} // namespace
