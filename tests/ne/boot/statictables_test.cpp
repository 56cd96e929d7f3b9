#include "ne/boot/staticstr.h"
#include "ne/core/memk.h"
#include "ne/core/slotheap.h"
#include "ne/file/packreq.h"
#include "ne/script/signalhub.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Taken by an ordinary initialiser of this file: the early group must already be built then,
// whatever order the linker gave the source files.
struct SEarlySnapshot
{
    SEarlySnapshot()
        : cSlotSignalRef(g_signalhub.m_slotheapRef.m_cSlot), cSlotPackReq(g_slotheapPackReq.m_cSlot),
          cSlotPackReqEntry(g_slotheapPackReqEntry.m_cSlot)
    {
    }

    int cSlotSignalRef;
    int cSlotPackReq;
    int cSlotPackReqEntry;
};

const SEarlySnapshot s_snapshot;

} // namespace

TEST(StaticRegistration, EarlyGroupIsBuiltBeforeOtherInitialisers)
{
    EXPECT_EQ(s_snapshot.cSlotSignalRef, 512);
    EXPECT_EQ(s_snapshot.cSlotPackReq, 32);
    EXPECT_EQ(s_snapshot.cSlotPackReqEntry, 128);
}

TEST(StaticRegistration, EarlyHeapsCarryTheirNamesCategoriesAndSizes)
{
    const struct
    {
        const CSlotHeap *pheap;
        const char *pszName;
        memk memkHeap;
        uint64_t cbStride;
        int cSlotInitial;
        int cSlotGrow;
    } kaCase[] = {
        {&g_signalhub.m_slotheapRef, "CSignalListener::SRef", MEMK_SlotHeap, 48, 512, 128},
        {&g_slotheapPackReq, "CPackReq", MEMK_PackMisc, kcbPackReq, 32, 32},
        {&g_slotheapPackReqEntry, "CPackReqEntry", MEMK_PackMisc, 48, 128, 128},
    };
    for (const auto &c : kaCase) {
        const CSlotHeap &heap = *c.pheap;
        EXPECT_STREQ(heap.m_pszName, c.pszName);
        EXPECT_EQ(heap.m_aryBlock.m_memk, c.memkHeap) << c.pszName;
        EXPECT_EQ(heap.m_cbStride, c.cbStride) << c.pszName;
        EXPECT_EQ(heap.m_cbAlign, 8u) << c.pszName;
        EXPECT_EQ(heap.m_cSlotInitial, c.cSlotInitial) << c.pszName;
        EXPECT_EQ(heap.m_cSlotGrow, c.cSlotGrow) << c.pszName;
        EXPECT_EQ(heap.m_cBlockMax, CSlotHeap::s_cBlockUnbounded) << c.pszName;
        EXPECT_EQ(heap.m_iFirst, 0) << c.pszName;
        EXPECT_EQ(heap.m_aryBlock.C(), 1) << c.pszName;
        EXPECT_NE(heap.m_pvFree, nullptr) << c.pszName;
    }
}

TEST(StaticRegistration, SignalTableHasAClearedListPerSignal)
{
    static_assert(sizeof(g_signalhub.m_asiglist) / sizeof(g_signalhub.m_asiglist[0]) == 262);
    for (int signal = 0; signal < kcSignal; ++signal) {
        EXPECT_EQ(g_signalhub.m_asiglist[signal].first, nullptr) << signal;
        EXPECT_EQ(g_signalhub.m_asiglist[signal].last, nullptr) << signal;
    }
}

TEST(StaticRegistration, VocabularyIsBoundWithItsCounts)
{
    const struct
    {
        const CStr *pstr;
        const char *psz;
        int32_t cRef; // 0: bound to the literal; 1: its own counted copy
    } kaCase[] = {
        {&g_strActionSetInGame, "Set_InGame", 0},
        {&g_strActionSetMenus, "Set_Menus", 0},
        {&g_strSteamInputStickPadGyro00, "SteamInput_StickPadGyro_00", 1},
        {&g_strSteamInputStickPadGyro01, "SteamInput_StickPadGyro_01", 1},
        {&g_strSteamInputStickLeft, "SteamInput_StickLeft", 1},
        {&g_strSteamInputStickRight, "SteamInput_StickRight", 1},
        {&g_strSteamInputCustom00, "SteamInput_Custom_00", 1},
        {&g_strPsysEditorLabel, "[psys-editor]", 0},
        {&g_strPsysUnreferencedUserParam, "unreferenced USER_PARAMETER", 0},
        {&g_strPsysUnreferencedVariable, "unreferenced VARIABLE", 0},
        {&g_strTitleProduct, "Quillmarch", 0},
        {&g_strTitleVersion, "01.00", 0},
        {&g_strTitleVersionApp, "01.00", 0},
        {&g_strLanguageGroupDefault, "Default (All)", 0},
        {&g_strBuildIdUnknown, "unknown_build", 0},
        {&g_strConsoleNameUnknown, "unknown_console", 0},
        {&g_strTitleWorld, "wispen_title", 0},
        {&g_astrPushEvent[0], "wq:service:blocklist", 0},
        {&g_astrPushEvent[1], "wq:service:presence2:contextChanged", 0},
        {&g_astrPushEvent[2], "wq:service:friendlist:friend", 0},
        {&g_astrPushEvent[3], "wq:service:presence2:onlineStatus", 0},
        {&g_strOnlineConfigCacheFile, "wispenconfig_7.data", 0},
        {&g_strTelemetryAuthSuccess, "AuthSuccess", 0},
        {&g_strTelemetryAuthFailure, "AuthFailure", 0},
        {&g_strTelemetryTnwLink, "TNWLink", 0},
        {&g_strTelemetryContentType, "application/json", 0},
        {&g_strTelemetryApiVersion, "v1.0", 0},
        {&g_asoundpackage[0].strPackage, "game_e3.sprig", 0},
        {&g_asoundpackage[1].strPackage, "beta.sprig", 0},
        {&g_strSoundPackageDefault, "game.sprig", 0},
        {&g_strRenderParamUiPulse, "ui_pulse", 0},
        {&g_astrCrossPlayEnv[0], "cv-int", 0},
        {&g_astrCrossPlayEnv[1], "prod-qa", 0},
        {&g_astrCrossPlayEnv[2], "wq", 0},
        {&g_astrCrossPlayEnv[3], "unknown", 0},
    };
    for (const auto &c : kaCase) {
        EXPECT_STREQ(c.pstr->Psz(), c.psz);
        EXPECT_EQ(c.pstr->CRef(), c.cRef) << c.psz;
    }
    EXPECT_EQ(g_asoundpackage[0].language, 0);
    EXPECT_EQ(g_asoundpackage[1].language, 8);
    EXPECT_EQ(g_strStoreContentId.Cch(), kcchStoreContentId);
    EXPECT_EQ(g_strStoreContentId.CRef(), 0);
    // The live host is bound twice to one literal.
    EXPECT_EQ(g_strOnlineConfigHostLive.Psz(), g_strOnlineConfigHostLiveAlt.Psz());
    EXPECT_FALSE(g_strOnlineConfigHostDev.FEmpty());
    EXPECT_STRNE(g_strOnlineConfigHostDev.Psz(), g_strOnlineConfigHostLive.Psz());
}
