#include "ne/boot/staticstr.h"
#include "ne/character/hero.h"
#include "ne/coop/netmsgbuffer.h"
#include "ne/core/allocstack.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/json.h"
#include "ne/core/staticlock.h"
#include "ne/file/famgr.h"
#include "ne/file/installprogress.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/file/ramfilesys.h"
#include "ne/file/streambase.h"
#include "ne/gfx/gpudevice.h"
#include "ne/nav/spatialhash.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/httpclient.h"
#include "ne/online/netconfig.h"
#include "ne/online/onlinestate.h"
#include "ne/online/startuplocks.h"
#include "ne/online/telemetryworker.h"
#include "ne/online/titleinfo.h"
#include "ne/online/trophymgr.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebworker.h"
#include "ne/render/rendercallbacks.h"
#include "ne/render/renderhashes.h"
#include "ne/script/statelistener.h"
#include "ne/skill/skillmanager.h"
#include "ne/sound/soundmanager.h"
#include "ne/story/rostercomponent.h"
#include "tests/ne/core/staticlockprobe.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>

using ksd::Platform::Thread;

// The owners start these threads at run time; until then each must already carry its preset,
// or the thread would run with the platform's default stack, priority and name.
TEST(StaticThreads, ConfiguredThreadsCarryTheirPresetBeforeTheyStart)
{
    struct Case
    {
        const Thread *pthread;
        uint64_t cbStack;
        int32_t priority;
        const char *pszName;
    };
    const Case aCase[] = {
        {&g_device.m_psocachewriter.m_thread, 16384, -1, "PSOCacheWrite"},
        {&g_wqwebworker.m_thread, 32768, -1, "WqWebApi"},
        {&g_httpclient.m_aworker[0].m_thread, 32768, -1, "Http"},
        {&g_httpclient.m_aworker[1].m_thread, 32768, -1, "Http"},
        {&g_httpclient.m_aworker[2].m_thread, 32768, -1, "Http"},
        {&g_telemetryworker.m_thread, 32768, -1, "Tnw"},
        {&g_installprogress.m_thread, 16384, 0, "CvpPelagon"},
        {&g_trophymgr.m_threadWorker, 16384, -1, "Trophy"},
    };
    for (const Case &c : aCase) {
        EXPECT_EQ(c.pthread->state.load() & Thread::s_bStateStarted, 0) << c.pszName;
        EXPECT_EQ(c.pthread->handle.hThread, 0u) << c.pszName;
        EXPECT_EQ(c.pthread->params.stackSize, c.cbStack) << c.pszName;
        EXPECT_EQ(c.pthread->params.affinityMask, 0u) << c.pszName;
        EXPECT_EQ(c.pthread->params.priority, c.priority) << c.pszName;
        EXPECT_STREQ(c.pthread->params.name, c.pszName);
    }
}

TEST(StaticThreads, WorkerCompanionsStartEmpty)
{
    EXPECT_EQ(g_wqwebworker.m_cLive, 0);
    EXPECT_EQ(g_wqwebworker.m_lifeTime, TICK_NEVER);
    EXPECT_EQ(g_wqwebworker.m_nextSendTime.load(), TICK_NEVER);
    EXPECT_EQ(g_wqwebworker.m_idWebApi, -1);
    for (const CHttpClient::SWorker &worker : g_httpclient.m_aworker) {
        EXPECT_EQ(worker.m_cRing, 0);
        EXPECT_EQ(worker.m_preqCur, nullptr);
        for (uint8_t b : worker.m_abBuffer)
            ASSERT_EQ(b, 0);
    }
    EXPECT_EQ(g_trophymgr.m_cExtra, 5);
    EXPECT_EQ(g_device.m_psocachewriter.m_cExtra, 8);
    // The wake-up event starts unsignalled: a writer started now would wait.
    EXPECT_FALSE(g_device.m_psocachewriter.m_eventWake.FTry());
}

// Every lock that stands alone is ready before main and excludes other threads.
TEST(StaticLocks, StandaloneLocksAreReadyAndExclusive)
{
    CStaticLock *const aplock[] = {
        PFaLock(),          PRamFileReqLock(),     PInstallProgressLock(),
        PWqPushEventLock(), PTrophyUnlockLock(0),  PTrophyUnlockLock(1),
        PCpWebLock(),       PRenderCallbackLock(),
    };
    for (CStaticLock *plock : aplock) {
        ASSERT_NE(plock, nullptr);
        EXPECT_TRUE(plock->FInitialised());
        plock->Enter();
        EXPECT_FALSE(FTryEnterFromOtherThread(plock));
        plock->Leave();
        EXPECT_TRUE(FTryEnterFromOtherThread(plock));
    }
    EXPECT_EQ(PTrophyUnlockLock(2), nullptr);
    EXPECT_EQ(PTrophyUnlockLock(-1), nullptr);
    for (int i = 0; i < g_device.m_psocachewriter.s_cLockCache; ++i)
        EXPECT_TRUE(g_device.m_psocachewriter.m_alockCache[i].FInitialised()) << i;
}

// The group's masks come from the language functions alone; the text record's shipped mask
// comes from the language names, so the two must agree language for language.
TEST(TitleInfo, DefaultLanguageGroupHoldsTheShippedLanguages)
{
    const SLanguageGroup &langgroup = g_titleinfo.m_langgroupDefault;
    EXPECT_STREQ(langgroup.m_strName.Psz(), "Default (All)");
    EXPECT_EQ(langgroup.m_nValue, 1);
    EXPECT_EQ(std::popcount(langgroup.m_grfLanguage), 27);
    EXPECT_EQ(langgroup.m_grfLanguage, CGameTextLanguage().m_grfLanguageText);

    uint32_t grfOwnFont = 0;
    for (int language = 0; language < 32; ++language) {
        if ((langgroup.m_grfLanguage & BitFromLanguage(language)) && !FLanguageUsesLatinFallback(language))
            grfOwnFont |= BitFromLanguage(language);
    }
    EXPECT_EQ(langgroup.m_grfLanguageOwnFont, grfOwnFont);
    EXPECT_NE(grfOwnFont, 0u);
    EXPECT_NE(grfOwnFont, langgroup.m_grfLanguage);
    for (int language : {-1, 1, 2, 31})
        EXPECT_TRUE(FLanguageUsesLatinFallback(language)) << language;
}

TEST(TitleInfo, FilledFromTheTitleTextsBeforeMain)
{
    // A counted copy: the record may be changed without touching the shared text.
    EXPECT_STREQ(g_titleinfo.m_strContentId.Psz(), g_strStoreContentId.Psz());
    EXPECT_EQ(g_titleinfo.m_strContentId.CRef(), 1);
    EXPECT_STREQ(g_titleinfo.m_strProduct.Psz(), "Quillmarch");
    EXPECT_STREQ(g_titleinfo.m_strVersion.Psz(), "01.00");
    EXPECT_STREQ(g_titleinfo.m_strVersionApp.Psz(), "01.00");
    EXPECT_STREQ(g_titleinfo.m_strBuildId.Psz(), "unknown_build");
    EXPECT_STREQ(g_titleinfo.m_strConsoleName.Psz(), "unknown_console");
    EXPECT_EQ(g_titleinfo.m_nExtra2, -1);
    EXPECT_EQ(g_titleinfo.m_cExtra1, 5);
    EXPECT_EQ(g_titleinfo.m_idExtra2, -1);
}

TEST(StaticJson, SharedValuesHaveTheirKinds)
{
    EXPECT_EQ(s_jsonEmpty.m_jsonk, JSONK_Empty);
    EXPECT_EQ(s_jsonEmpty.m_cRef, 0);

    struct Case
    {
        const CJsonValue *pjson;
        jsonk jsonkWant;
    };
    const Case aCase[] = {
        {s_pjsonNull, JSONK_Null},
        {s_pjsonFalse, JSONK_Bool},
        {s_pjsonTrue, JSONK_Bool},
        {s_pjsonMissing, JSONK_Error},
    };
    for (const Case &c : aCase) {
        ASSERT_NE(c.pjson, nullptr);
        EXPECT_EQ(c.pjson->m_jsonk, c.jsonkWant);
        // Counted, so users may take and drop references without freeing a shared value.
        EXPECT_GE(c.pjson->m_cRef, 1);
    }
    EXPECT_FALSE(s_pjsonFalse->m_f);
    EXPECT_TRUE(s_pjsonTrue->m_f);
    EXPECT_STREQ(s_pjsonMissing->m_str.Psz(), "missing");

    CJsonValue *pjson = s_pjsonNull;
    const int32_t cRef = pjson->m_cRef;
    AddRefJsonValue(pjson);
    ReleaseJsonValue(&pjson);
    EXPECT_EQ(s_pjsonNull->m_cRef, cRef);
}

TEST(StaticObjects, FileLayerRecordsStartEmptyWithTheirLimits)
{
    for (const CFaLockPair &lockpair : g_famgr.m_alockpair)
        EXPECT_TRUE(std::all_of(std::begin(lockpair.m_aid), std::end(lockpair.m_aid),
                                [](int32_t id) { return id == -1; }));
    EXPECT_TRUE(std::all_of(std::begin(g_famgr.m_abLockPage), std::end(g_famgr.m_abLockPage),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(sizeof(g_famgr.m_abLockPage), 8168u);

    EXPECT_EQ(g_packpager.m_memk, MEMK_PackPager);
    EXPECT_EQ(g_packpager.m_memkLoad, MEMK_PackPager);
    EXPECT_EQ(g_packpager.m_ctxLoad.m_value, 76);
    EXPECT_EQ(g_packpager.m_ctxLoad.m_arypticket.C(), 0);
    EXPECT_EQ(g_packpager.m_cLimit, 255);

    EXPECT_EQ(g_packset.m_vmregion.m_base, 0u);
    EXPECT_EQ(g_packset.m_vmregion.m_cbUsed, 0u);
    EXPECT_EQ(g_packset.m_vmregion.m_cbLimit, 0xfffffffffu);
    EXPECT_EQ(g_packset.m_arypvRegion.m_memk, MEMK_StreamMisc);
    EXPECT_EQ(g_packset.m_aidRegion[0], -1);
    EXPECT_EQ(g_packset.m_aidRegion[1], -1);

    EXPECT_EQ(g_streambase.m_mode, 18);
}

TEST(StaticObjects, BuffersAndAllocatorsHaveTheirSizes)
{
    ASSERT_NE(g_spatialhashNav.m_apvBucket, nullptr);
    EXPECT_EQ(CSpatialHash::s_cBucket * int(sizeof(void *)), 32768);
    EXPECT_TRUE(std::all_of(g_spatialhashNav.m_apvBucket,
                            g_spatialhashNav.m_apvBucket + CSpatialHash::s_cBucket,
                            [](void *pv) { return pv == nullptr; }));

    EXPECT_EQ(g_anetmsgbuffer[0].m_cb, 102400);
    EXPECT_EQ(g_anetmsgbuffer[1].m_cb, 51200);
    for (const CNetMsgBuffer &buffer : g_anetmsgbuffer)
        EXPECT_NE(buffer.m_pb, nullptr);

    EXPECT_EQ(g_allocstackOnlineConfig.m_memk, 147);
    EXPECT_EQ(g_allocstackOnlineConfig.m_cbBlock, 0x8000u);
    EXPECT_EQ(g_allocstackOnlineConfig.m_aryBlock.C(), 0);
}

TEST(StaticObjects, ListenersLocksAndNamesAreReadyBeforeMain)
{
    for (const CStateListener *plistener : {&g_listenerCharacter, &g_listenerStory, &g_listenerOnline,
                                            &g_listenerSound, &g_listenerHeroSkills}) {
        EXPECT_EQ(plistener->m_tick, TICK_NEVER);
        EXPECT_EQ(plistener->m_id, -1);
        EXPECT_EQ(plistener->m_c, 0);
    }
    for (int i = 0; i < kcStartupPhase2Lock; ++i) {
        CStaticLock *plock = PStartupPhase2Lock(i);
        ASSERT_NE(plock, nullptr);
        EXPECT_TRUE(plock->FInitialised()) << i;
        plock->Enter();
        EXPECT_FALSE(FTryEnterFromOtherThread(plock)) << i;
        plock->Leave();
    }
    EXPECT_EQ(PStartupPhase2Lock(2), nullptr);
    EXPECT_EQ(g_hashPulseSprig, HashName("pulse.sprig"));
    EXPECT_EQ(g_hashBlack, HashName("BLACK"));
    EXPECT_NE(g_hashPulseSprig, g_hashBlack);
}
