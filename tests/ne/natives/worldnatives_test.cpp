#include "ne/core/hashname.h"
#include "ne/input/joy.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/rosterrole.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicelist.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "ne/world/po.h"
#include "ne/world/roster.h"
#include "ne/world/rostermod.h"
#include "tests/ne/natives/nativeharness.h"
#include "tests/support/lineshape.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

CPointOnShape *PTakePoint(CNativeHarness &harness)
{
    CPointOnShape *ppt = harness.Result<CPointOnShape *>();
    std::memset(harness.PbBlock(), 0, sizeof(void *));
    return ppt;
}

TEST(WorldNatives, PointNativesReadTheirArgumentsWhereTheMethodsPutThem)
{
    SLineShape line(10.0f);
    const struct
    {
        const char *pszName;
        std::vector<float> afl; // floats, or a point (4 floats) and then floats
        bool fPoint;
        float xExpected;
    } acase[] = {
        {"POINT_FROM_U", {0.25f}, false, 2.5f},
        {"POINT_FROM_S", {7}, false, 7},
        {"POINT_AT_DISTANCE_FROM_U", {0.1f, 3}, false, 4},
        {"POINT_CLOSEST_ALL", {6, 5, 0, 1}, true, 6},
        {"POINT_CLOSEST_FROM_U", {8, 5, 0, 1, 0.5f}, true, 8},
        {"POINT_FURTHEST_IN_SPHERE", {0, 0, 0, 1, 4}, true, 4},
        {"POINT_END", {}, false, 10},
    };
    for (const auto &c : acase) {
        CNativeHarness harness(kcidShape, c.pszName);
        int iParam = 0;
        size_t i = 0;
        if (c.fPoint) {
            harness.Arg(iParam++, SVec4{c.afl[0], c.afl[1], c.afl[2], c.afl[3]});
            i = 4;
        }
        for (; i < c.afl.size(); ++i)
            harness.Arg(iParam++, c.afl[i]);
        harness.CallDirect(line.pshape.get());
        CPointOnShape *ppt = PTakePoint(harness);
        ASSERT_NE(ppt, nullptr) << c.pszName;
        EXPECT_NEAR(ppt->m_pos.x, c.xExpected, 1e-3f) << c.pszName;
        EXPECT_EQ(ppt->PShape(), line.pshape.get());
        EXPECT_EQ(ppt->refcount, 1) << "the caller's reference only";
        DropObjectRef(reinterpret_cast<CBasic **>(&ppt));
    }
}

TEST(WorldNatives, CreateRosterModFillsOmittedArgumentsWithUnsetValues)
{
    CRoster roster;
    CRoster rosterMount;
    CNativeHarness harness(kcidRoster, "CREATE_ROSTER_MOD");
    harness.Arg(0, int32_t(0x6));
    harness.Arg(2, int32_t(11));
    harness.Arg(8, &rosterMount);
    const uint64_t aidTag[] = {0x51, 0x52};
    CSpliceList *plistTags = PNativeListNew(kVarkOid, 2, aidTag);
    plistTags->Retain();
    harness.Arg(9, plistTags);
    harness.CallDirect(&roster);
    plistTags->Release();
    CRosterMod *pmod = harness.Result<CRosterMod *>();
    std::memset(harness.PbBlock(), 0, sizeof(void *));
    ASSERT_NE(pmod, nullptr);
    EXPECT_EQ(pmod->POwner(), &roster);
    EXPECT_EQ(pmod->m_values.m_pri, kpriRosterModScript);
    EXPECT_EQ(pmod->m_values.m_grfAbilityEnabled, 0x6);
    EXPECT_EQ(pmod->m_values.m_grfAbilityDisabled, 0);
    EXPECT_EQ(pmod->m_values.m_traitExtra, 11);
    EXPECT_EQ(pmod->m_values.m_combatantkForced, -1);
    EXPECT_EQ(pmod->m_values.m_buddyLevelForced, -1);
    EXPECT_EQ(pmod->m_values.m_prosterMountSource, &rosterMount);
    EXPECT_EQ(roster.MergedValues().m_traitExtra, 11);
    ASSERT_EQ(roster.MergedValues().m_aryidTag.C(), 2);
    EXPECT_EQ(roster.MergedValues().m_aryidTag[0], 0x51u);
    EXPECT_EQ(roster.MergedValues().m_aryidTag[1], 0x52u);
    ReleaseRosterMod(&pmod);
    EXPECT_EQ(roster.Mods().C(), 0);
}

TEST(WorldNatives, ArcLengthsAtEachKeyReadAsANewFloatList)
{
    SLineShape line(10.0f);
    const SBuiltinSymbol *psym =
        PBuiltinSymbolFind(kcidShape, uint64_t(HashName("S_AT_EACH_CV")), kgrfScopeLink);
    ASSERT_NE(psym, nullptr);
    CSpliceList *plist = nullptr;
    ASSERT_TRUE(
        FRunSymbolRead(BindSymbolAccess(psym, symacckRead, psym->m_splicetype), line.pshape.get(), &plist, psym->m_splicetype));
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    EXPECT_EQ(plist->kind, kVarkFloat);
    ASSERT_EQ(plist->count, 2);
    EXPECT_FLOAT_EQ(*static_cast<float *>(plist->PvAt(0)), 0.0f);
    EXPECT_FLOAT_EQ(*static_cast<float *>(plist->PvAt(1)), 10.0f);
    plist->Release();
}

TEST(WorldNatives, CreateJoystickCapturesTheListedKindsForTheObject)
{
    CPo po;
    po.m_userid = 7; // a user without a pad: the consumer is still opened
    const int32_t abtnk[] = {3, 7};
    const int32_t aabscapk[] = {1};
    CSpliceList *plistBtnk = PNativeListNew(kVarkEnum, 2, abtnk);
    CSpliceList *plistAbscapk = PNativeListNew(kVarkEnum, 1, aabscapk);
    plistBtnk->Retain();
    plistAbscapk->Retain();
    CNativeHarness harness(kcidPo, "CREATE_JOYSTICK");
    harness.Arg(0, int32_t(5));
    harness.Arg(1, plistBtnk);
    harness.Arg(2, plistAbscapk);
    harness.CallDirect(&po);
    CJoy *pjoy = harness.Result<CJoy *>();
    ASSERT_NE(pjoy, nullptr);
    EXPECT_EQ(po.CJoyOpen(), 1);
    EXPECT_EQ(pjoy->PViewObject(), &po);
    EXPECT_EQ(pjoy->joypri, 5);
    EXPECT_TRUE(pjoy->setCapture.req.FHasBtnk(3));
    EXPECT_TRUE(pjoy->setCapture.req.FHasBtnk(7));
    EXPECT_FALSE(pjoy->setCapture.req.FHasBtnk(4));
    EXPECT_EQ(pjoy->setCapture.req.grfAbscapk, uint64_t(1) << 1);
    NativeBlock::StoreObject(harness.PbBlock(), nullptr);
    plistBtnk->Release();
    plistAbscapk->Release();
}

} // namespace
