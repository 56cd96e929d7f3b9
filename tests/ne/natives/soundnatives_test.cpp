#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/hashname.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativeentry.h"
#include "ne/object/so.h"
#include "ne/sound/listener.h"
#include "ne/sound/musicowner.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "tests/support/soundinfo.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/soundpausethunk.h"
#include "ne/sound/soundstatepusher.h"
#include "ne/sound/soundstates.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundplay.h"
#include "tests/ne/natives/nativebyname.h"
#include "tests/support/symbolprops.h"

#include <cfloat>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashGroup = 0x1000, khashStateA = 0x2000, khashStateB = 0x3000, khashParamA = 0x4000,
                   khashParamB = 0x5000, khashTrigger = 0x6000;
constexpr uint64_t khashGroupTable = 0x70B03EB0EB2EA333; // a group whose name selects a state table
constexpr uint32_t kidGroup = 11, kidStateA = 21, kidStateB = 22, kidParamA = 31, kidParamB = 32,
                   kidTrigger = 41;

// A loaded sound-info table that names one group and two states.
class SoundNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        m_info.m_aname = {{khashGroup, kidGroup},   {khashStateA, kidStateA}, {khashStateB, kidStateB},
                          {khashParamA, kidParamA}, {khashParamB, kidParamB}, {khashTrigger, kidTrigger},
                          {khashGroupTable, 51}};
        m_info.Bind();
    }
    void TearDown() override
    {
        ReplaceSoundStateEntries(kidGroup, kidSoundStateNone, INT32_MAX);
        ReplaceSoundStateEntries(AkIdOrSoundIdFromHash(khashGroupTable), kidSoundStateNone, INT32_MAX);
        g_psoundinfo = nullptr;
    }

    static void CallThunk(const char *pszName, void *pv, uint32_t grf)
    {
        PfnThunkOfNative(pszName)(nullptr, pv, grf);
    }

    STestSoundInfo m_info;
};

TEST_F(SoundNatives, SetSoundStateDefaultsToPriority100)
{
    struct alignas(8) SBlock
    {
        uint64_t oidgroup, oidvalue;
        int32_t pri;
    } block = {khashGroup, khashStateA, 7};
    CallThunk("SetSoundState", &block, 3);
    EXPECT_EQ(block.pri, 100);
    EXPECT_EQ(CurrentSoundState(kidGroup), kidStateA);
    // Below the effective entry's priority nothing changes; at it the state is replaced.
    EXPECT_EQ(ReplaceSoundStateEntries(kidGroup, kidStateB, 99), -1);
    EXPECT_EQ(CurrentSoundState(kidGroup), kidStateA);
    EXPECT_NE(ReplaceSoundStateEntries(kidGroup, kidStateB, 100), -1);
    EXPECT_EQ(CurrentSoundState(kidGroup), kidStateB);
    EXPECT_EQ(CSoundStateEntries(), 1);
}

TEST_F(SoundNatives, StateStackPrefersTheNewestAmongEqualsAndPopsBack)
{
    const int32_t idA = PushSoundState(kidGroup, kidStateA, 50);
    const int32_t idB = PushSoundState(kidGroup, kidStateB, 50);
    EXPECT_EQ(CurrentSoundState(kidGroup), kidStateB);
    PushSoundState(kidGroup, kidStateA, 10); // lower: no change
    EXPECT_EQ(CurrentSoundState(kidGroup), kidStateB);
    EXPECT_TRUE(PopSoundState(idB));
    EXPECT_EQ(CurrentSoundState(kidGroup), kidStateA);
    EXPECT_FALSE(PopSoundState(idB));
    EXPECT_FALSE(PopSoundState(-1));
    EXPECT_TRUE(PopSoundState(idA));
    {
        // A pusher holds its entry while it lives; an unknown group or no table holds none.
        CSoundStatePusher pusher(khashGroup, 0x9999, 60);
        EXPECT_NE(pusher.m_idEntry, -1);
        EXPECT_EQ(CurrentSoundState(kidGroup), kidSoundStateNone); // unknown state: "none"
        CSoundStatePusher pusherUnknown(0x4444, khashStateA, 60);
        EXPECT_EQ(pusherUnknown.m_idEntry, -1);
    }
    EXPECT_EQ(CSoundStateEntries(), 1);
    g_psoundinfo = nullptr;
    CSoundStatePusher pusherNoTable(khashGroup, khashStateA, 60);
    EXPECT_EQ(pusherNoTable.m_idEntry, -1);
}

TEST_F(SoundNatives, StopSoundWithoutFadeStopsAtOnce)
{
    for (const uint32_t grf : {1u, 3u}) {
        auto *psound = new CSound;
        struct alignas(8) SBlock
        {
            CSound *psound;
            float dtfade;
        } block = {psound, 2.0f};
        CallThunk("stopsnd", &block, grf);
        EXPECT_EQ(FIsSoundActive(psound), grf == 3) << grf;
        EXPECT_EQ(psound->m_dtFadeOut, grf == 3 ? 2.0f : 0.0f) << grf;
        ReleaseSound(psound);
    }
    struct alignas(8)
    {
        CSound *psound;
        float dtfade;
    } blockNull = {nullptr, 0.0f};
    CallThunk("stopsnd", &blockNull, 1);
}

TEST_F(SoundNatives, PauseHoldersHoldTheirModeWhileTheyLive)
{
    const struct
    {
        int32_t pausek;
        bool fHolds;
    } acase[] = {{0, true}, {3, true}, {11, true}, {12, false}, {-1, false}};
    for (const auto &c : acase) {
        int32_t acBefore[kcSoundMode];
        for (int i = 0; i < kcSoundMode; ++i)
            acBefore[i] = CSoundModeHolds(i);
        {
            CSoundPauseThunk pause(c.pausek);
            for (int i = 0; i < kcSoundMode; ++i)
                EXPECT_EQ(CSoundModeHolds(i), acBefore[i] + (c.fHolds && i == c.pausek ? 1 : 0)) << c.pausek;
        }
        for (int i = 0; i < kcSoundMode; ++i)
            EXPECT_EQ(CSoundModeHolds(i), acBefore[i]) << c.pausek;
    }
}

TEST_F(SoundNatives, RumblesDefaultToEndlessFullStrengthAndNeedTheGlobalController)
{
    for (const char *pszName : {"rumbleidstartrumble", "rumbleidstarthapticrumble"}) {
        const bool fPreset = std::strcmp(pszName, "rumbleidstartrumble") == 0;
        alignas(8) uint8_t ab[32] = {};
        const int ibDt = fPreset ? 8 : 16; // after the rumble kind, or after the 8-byte effect name
        std::memset(ab + ibDt, 0x7f, 8);
        PfnThunkOfNative(pszName)(nullptr, ab, 1);
        float dt, u;
        int32_t id;
        std::memcpy(&dt, ab + ibDt, 4);
        std::memcpy(&u, ab + ibDt + 4, 4);
        std::memcpy(&id, ab, 4);
        EXPECT_EQ(dt, FLT_MAX) << pszName;
        EXPECT_EQ(u, 1.0f) << pszName;
        EXPECT_EQ(id, -1) << pszName; // no global controller object
    }
}

TEST_F(SoundNatives, SoundParametersAreSetAndResetOnTheEngineObject)
{
    struct alignas(8) SSet
    {
        uint64_t oidparameter;
        float gvalue;
    };
    SSet set = {khashParamA, 0.25f};
    CallThunk("setsoundparameter", &set, 3);
    float value = 0;
    ASSERT_TRUE(sndeng::FGetRTPCValue(kidParamA, kgameobjEngine, &value));
    EXPECT_EQ(value, 0.25f);
    EXPECT_FALSE(sndeng::FGetRTPCValue(kidParamA, sndeng::kgameobjGlobal, &value));
    // A name the table lacks sets nothing.
    set = {0x7777, 1.0f};
    CallThunk("setsoundparameter", &set, 3);
    EXPECT_FALSE(sndeng::FGetRTPCValue(0, kgameobjEngine, &value));

    // The reset drops the global emitter's cached entry (the last one takes its place) and the
    // engine's value; the other entries stay.
    g_soundemitterEngine.SetRtpc(kidParamA, 0.5f);
    g_soundemitterEngine.SetRtpc(kidParamB, 0.75f);
    uint64_t oid = khashParamA;
    CallThunk("resetsoundparameter", &oid, 1);
    EXPECT_FALSE(sndeng::FGetRTPCValue(kidParamA, kgameobjEngine, &value));
    ASSERT_EQ(g_soundemitterEngine.m_aryrtpc.size(), 1u);
    EXPECT_EQ(g_soundemitterEngine.m_aryrtpc[0].m_id, kidParamB);
    ResetRtpcOnEmitter(&g_soundemitterEngine, kidParamB);
    EXPECT_TRUE(g_soundemitterEngine.m_aryrtpc.empty());
}

TEST_F(SoundNatives, EmitterCacheSkipsChangesBelowATenthOfAPercent)
{
    CSoundEmitter emitter(5);
    emitter.SetRtpc(kidParamA, 1.0f);
    emitter.m_aryrtpc[0].m_fDirty = 0;
    emitter.SetRtpc(kidParamA, 1.0005f);
    EXPECT_EQ(emitter.m_aryrtpc[0].m_fDirty, 0);
    EXPECT_EQ(emitter.m_aryrtpc[0].m_value, 1.0f);
    emitter.SetRtpc(kidParamA, 1.01f);
    EXPECT_EQ(emitter.m_aryrtpc[0].m_fDirty, 1);
    EXPECT_EQ(emitter.m_aryrtpc[0].m_value, 1.01f);
    EXPECT_EQ(emitter.m_aryrtpc.size(), 1u);
}

TEST_F(SoundNatives, MusicTriggersGoToTheLoopAndStopMusicLetsItGo)
{
    uint64_t oid = khashTrigger;
    CallThunk("postmusictrigger", &oid, 1); // no loop: nothing happens

    CSoundEmitter emitter(9);
    auto *psound = new CSound;
    psound->m_pemitter = &emitter;
    ++psound->refcount; // the test's own
    g_musicowner.m_psoundLoop = psound;
    g_musicowner.m_fLoopFailed = 1;
    CallThunk("postmusictrigger", &oid, 1);
    EXPECT_EQ(sndeng::CTriggerPosted(kidTrigger, 9), 1);
    oid = 0x7777; // unknown: not posted
    CallThunk("postmusictrigger", &oid, 1);
    g_psoundinfo = nullptr; // sound unavailable: not posted
    oid = khashTrigger;
    CallThunk("postmusictrigger", &oid, 1);
    EXPECT_EQ(sndeng::CTriggerPosted(kidTrigger, 9), 1);
    g_psoundinfo = &m_info.m_info;

    CallThunk("stopmusic", nullptr, 0);
    EXPECT_EQ(g_musicowner.m_psoundLoop, nullptr);
    EXPECT_EQ(g_musicowner.m_fLoopFailed, 0);
    EXPECT_FALSE(FIsSoundActive(psound));
    EXPECT_EQ(psound->m_dtFadeOut, 0.0f);
    EXPECT_EQ(psound->refcount, 1);
    ReleaseSound(psound);
    CallThunk("stopmusic", nullptr, 0); // nothing playing
}

TEST_F(SoundNatives, StatesByIndexTakeTheGroupsTableEntryOrNone)
{
    const uint32_t idGroup = AkIdOrSoundIdFromHash(khashGroupTable);
    const uint32_t idFear = SoundIdFromName("fear"); // entry 6 of the group's table
    struct alignas(8) SBlock
    {
        uint64_t oidgroup;
        int32_t nvalue, pri;
    };
    SBlock block = {khashGroupTable, 6, 40};
    CallThunk("setsoundstateenum", &block, 7);
    EXPECT_EQ(CurrentSoundState(idGroup), idFear);
    const int cEntries = CSoundStateEntries();
    for (const uint64_t oidgroup :
         {uint64_t(0x4444), ~uint64_t(0)}) { // a group nobody knows, and nil: nothing
        block = {oidgroup, 6, 90};
        CallThunk("setsoundstateenum", &block, 7);
        EXPECT_EQ(CSoundStateEntries(), cEntries);
    }
    block = {khashGroupTable, 99, 40}; // past the table: "none" replaces the group's entries
    CallThunk("setsoundstateenum", &block, 7);
    EXPECT_EQ(CurrentSoundState(idGroup), kidSoundStateNone);
    EXPECT_EQ(CSoundStateEntries(), cEntries - 1);

    // A pusher by index holds its entry until it goes; without a table it holds none.
    struct alignas(8)
    {
        CBasic *pobj;
        uint64_t oidgroup;
        int32_t nvalue, pri;
    } blockPush = {nullptr, khashGroupTable, 6, 40};
    CallThunk("sndstpushcreateenum", &blockPush, 7);
    auto *ppusher = static_cast<CSoundStatePusher *>(blockPush.pobj);
    ASSERT_NE(ppusher, nullptr);
    EXPECT_NE(ppusher->m_idEntry, -1);
    EXPECT_EQ(CurrentSoundState(idGroup), idFear);
    DropObjectRef(&blockPush.pobj); // the slot's reference, the only one
    EXPECT_EQ(CurrentSoundState(idGroup), kidSoundStateNone);
    CSoundStatePusher pusherNil; // nil names no group
    pusherNil.InitByIndex(~uint64_t(0), 6, 40);
    EXPECT_EQ(pusherNil.m_idEntry, -1);
    g_psoundinfo = nullptr;
    CSoundStatePusher pusherNoTable;
    pusherNoTable.InitByIndex(khashGroupTable, 6, 40);
    EXPECT_EQ(pusherNoTable.m_idEntry, -1);
}

TEST_F(SoundNatives, ObjectSoundEventsMapThroughTheObjectsOwnParameters)
{
    CSo so;
    EXPECT_EQ(so.GetSoundParam(0x11), ~0ull); // no map yet
    so.SetSoundParam(0x11, 0x1111);
    so.SetSoundParam(0x11, 0x2222);
    so.SetSoundParam(0x1100000000ull, 0x3333); // folds like 0x11
    EXPECT_EQ(so.GetSoundParam(0x11), 0x2222u);
    EXPECT_EQ(so.GetSoundParam(0x1100000000ull), 0x3333u);
    EXPECT_EQ(so.GetSoundParam(0x12), ~0ull);

    // No object, or a key the object does not map: a null handle (nothing plays yet either way).
    for (CSo *pso : {static_cast<CSo *>(nullptr), &so}) {
        struct alignas(8)
        {
            CBasic *psound;
            uint64_t oideffect;
            CSo *source;
            int32_t jntid;
        } block = {reinterpret_cast<CBasic *>(&so), 0x12, pso, 3};
        CallThunk("sndeventjoint", &block, 7);
        EXPECT_EQ(block.psound, nullptr);
        block.psound = reinterpret_cast<CBasic *>(&so);
        CallThunk("sndeventobj", &block, 3);
        EXPECT_EQ(block.psound, nullptr);
    }
}

} // namespace

TEST(ListenerNatives, CreatedListenerIsPlacedOnTheObjectPointAndLeavesWithItsLastReference)
{
    CXo xo;
    alignas(16) uint8_t ab[64] = {};
    const SVec4 pos = {1, 2, 3, 1};
    CXo *pxo = &xo;
    const float weight = 0.25f;
    const int32_t pri = 7;
    std::memcpy(ab + 8, &pxo, sizeof(pxo));
    std::memcpy(ab + 16, &pos, sizeof(pos));
    std::memcpy(ab + 32, &weight, sizeof(weight));
    std::memcpy(ab + 36, &pri, sizeof(pri));
    PfnThunkOfNative("lstnercreate")(nullptr, ab, 0xf);
    CBasic *pbasic = nullptr;
    std::memcpy(&pbasic, ab, sizeof(pbasic));
    auto *plistener = static_cast<CListener *>(pbasic);
    ASSERT_NE(plistener, nullptr);
    EXPECT_EQ(plistener->PXo(), &xo);
    EXPECT_EQ(plistener->m_pos.z, 3.0f);
    EXPECT_EQ(plistener->m_weight, 0.25f);
    EXPECT_EQ(plistener->m_priority, 7);
    ASSERT_EQ(g_soundmanager.m_aplistener.size(), 1u);
    DropObjectRef(&pbasic);
    EXPECT_TRUE(g_soundmanager.m_aplistener.empty());
}

TEST_F(SoundNatives, ASoundsScriptMembersReachItsInstanceAndEmitter)
{
    CXo xo;
    CSound *psound = PlaySoundOnObjectBone(khashTrigger, &xo, -1, g_vecZero);
    ASSERT_NE(psound, nullptr);
    EXPECT_TRUE(ReadProp<bool>(kcidSound, psound, "IS_PLAYING"));
    EXPECT_FALSE(ReadProp<bool>(kcidSound, psound, "TRACK_TIME_PLAYING"));
    EXPECT_TRUE(FWriteProp<bool>(kcidSound, psound, "TRACK_TIME_PLAYING", true));
    EXPECT_TRUE(ReadProp<bool>(kcidSound, psound, "TRACK_TIME_PLAYING"));

    const auto call = [&](const char *pszName, const void *pvArgs, size_t cb) {
        const SBuiltinSymbol *psym = PPropSym(kcidSound, pszName);
        ASSERT_TRUE(psym && psym->m_pfnNative) << pszName;
        alignas(16) uint8_t ab[32] = {};
        std::memcpy(ab, pvArgs, cb);
        psym->m_pfnNative(psound, ab, 3);
    };
    const float secSeek = 1.5f;
    call("seek", &secSeek, sizeof secSeek);
    EXPECT_EQ(psound->m_pinstance->m_secSeek, 1.5f);
    struct alignas(8)
    {
        uint64_t oid;
        float value;
    } param = {khashParamA, 4.0f};
    call("SET_PARAMETER", &param, sizeof param);
    const uint64_t aoidSwitch[2] = {khashGroup, khashStateB};
    call("SET_SWITCH", aoidSwitch, sizeof aoidSwitch);
    const uint64_t gameobj = psound->m_pemitter->m_gameobj;
    EXPECT_EQ(sndeng::SwitchState(kidGroup, gameobj), kidStateB);
    g_soundmanager.Update(); // the parameter is cached until the flush
    float value = 0;
    EXPECT_TRUE(sndeng::FGetRTPCValue(kidParamA, gameobj, &value));
    EXPECT_EQ(value, 4.0f);

    psound->Stop();
    EXPECT_FALSE(ReadProp<bool>(kcidSound, psound, "IS_PLAYING"));
    ReleaseSound(psound);
    g_soundmanager.UpdateEmitters();
}
