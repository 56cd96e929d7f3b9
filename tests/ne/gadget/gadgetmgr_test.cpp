#include "ne/anim/animset.h"
#include "ne/core/hashname.h"
#include "ne/gadget/gadgetmgr.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/variant.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kNever = -14400;
constexpr int32_t kwinkClass1 = 4;
constexpr int32_t kwinkTransition = 16;
const uint64_t s_hashClass2 = uint64_t(HashName("AnyWalk"));
const uint64_t s_hashClass0 = uint64_t(HashName("AnyDash"));

struct SGadgetFixture : testing::Test
{
    CAnimSet animset;
    CGadgetManager mgr{&animset};
};

TEST_F(SGadgetFixture, RefusedSetsStoreNothingAndTakeNoId)
{
    const SWindowRequest reqTimed = {kwinkClass1, 7, 100, 200};
    std::vector<SWindowRequest> aNine(9, reqTimed);
    const SWindowRequest aUntimed[2] = {{kwinkClass1, 7, kNever, kNever}, {kwinkClass1, 8, kNever, kNever}};
    const SWindowRequest aMixed[2] = {{kwinkTransition, s_hashClass0, 0, 50},
                                      {kwinkTransition, s_hashClass2, 0, 60}};
    const struct
    {
        const char *pszName;
        const SWindowRequest *areq;
        int cReq;
    } kaCase[] = {{"empty", &reqTimed, 0},
                  {"nine", aNine.data(), 9},
                  {"untimed", aUntimed, 2},
                  {"classes 0 and 2", aMixed, 2}};
    for (const auto &c : kaCase) {
        EXPECT_EQ(mgr.PreserveWindows(c.areq, c.cReq), -1) << c.pszName;
        EXPECT_EQ(mgr.m_agroup.C(), 0) << c.pszName;
        EXPECT_EQ(animset.m_arequest.C(), 0) << c.pszName;
    }
    // The refusals took no group id: two accepted groups get consecutive ids.
    const int32_t id = mgr.PreserveWindows(&reqTimed, 1);
    EXPECT_EQ(CGadgetManager(&animset).PreserveWindows(&reqTimed, 1), id + 1);
}

TEST_F(SGadgetFixture, AcceptedGroupRequestsEveryWindowUntilItsLatestTime)
{
    const SWindowRequest areq[3] = {
        {kwinkTransition, s_hashClass0, 10, kNever}, // class 0, open-ended
        {kwinkClass1, 5, 20, 300},                   // class 1
        {9, 6, 400, kNever},                         // class 3
    };
    const int32_t id = mgr.PreserveWindows(areq, 3);
    ASSERT_NE(id, -1);
    ASSERT_EQ(mgr.m_agroup.C(), 1);
    const SPreserveWindowGroup &group = mgr.m_agroup[0];
    EXPECT_EQ(group.tickLatest, 400);
    EXPECT_EQ(group.grfClass, 0x1 | 0x2 | 0x8);
    ASSERT_EQ(group.cMember, 3);
    ASSERT_EQ(animset.m_arequest.C(), 3);
    EXPECT_EQ(animset.m_arequest[0].tickEnd, 400); // "never" ends at the group's latest time
    EXPECT_EQ(animset.m_arequest[1].tickEnd, 300);
    EXPECT_EQ(animset.m_arequest[0].id, group.aidRequest[0]);
    EXPECT_EQ(animset.m_arequest[2].id, animset.m_arequest[0].id + 2);
    EXPECT_EQ(animset.m_grfActivity & kfAnimSetRequests, kfAnimSetRequests);

    EXPECT_EQ(mgr.WindowGroupOfRequest(group.aidRequest[1]), id);
    EXPECT_EQ(mgr.WindowGroupOfRequest(-5), -1);
    mgr.UnpreserveWindows(id);
    EXPECT_EQ(mgr.m_agroup.C(), 0);
    EXPECT_EQ(animset.m_arequest.C(), 3); // the requests stay with the animation set
    mgr.UnpreserveWindows(12345);
}

TEST(ListenerSet, AddReevaluatesAndRemoveCallsEndOfActiveRecords)
{
    struct CCountingSet : CListenerSet
    {
        int cReevaluate = 0;
        void Reevaluate() override { ++cReevaluate; }
    };
    CCountingSet set;
    static int s_cEnd;
    static uint64_t s_valueEnd;
    s_cEnd = 0;
    auto end = [](void *, int32_t, uint64_t value) {
        ++s_cEnd;
        s_valueEnd = value;
    };
    const int32_t id0 = set.Add(40, ~uint64_t(0), nullptr, nullptr, end);
    const int32_t id1 = set.Add(40, 77, nullptr, nullptr, end);
    EXPECT_EQ(id1, id0 + 1);
    EXPECT_EQ(set.cReevaluate, 2);
    EXPECT_EQ(set.m_arec[1].kind, 40);
    EXPECT_EQ(set.m_arec[1].fActive, 0);
    set.RemoveById(id0); // inactive: no end call; the last record moves in
    EXPECT_EQ(s_cEnd, 0);
    ASSERT_EQ(set.m_arec.C(), 1);
    EXPECT_EQ(set.m_arec[0].id, id1);
    set.m_arec[0].fActive = 1;
    set.RemoveById(-1);
    set.RemoveById(id1);
    EXPECT_EQ(s_cEnd, 1);
    EXPECT_EQ(s_valueEnd, 77u);
    EXPECT_EQ(set.m_arec.C(), 0);
}

TEST(GadgetManager, BuiltWithItsOwnListenerAndAbilityTest)
{
    CAnimSet animset;
    CGadgetManager mgr(&animset);
    ASSERT_EQ(mgr.m_listeners.m_arec.C(), 1);
    EXPECT_EQ(mgr.m_listeners.m_arec[0].kind, 0);
    EXPECT_EQ(mgr.m_listeners.m_arec[0].value, ~uint64_t(0));
    EXPECT_FALSE(mgr.FAnyAbilityActive());
    mgr.m_agrfAbilityCurrent.Append(0x4);
    EXPECT_FALSE(mgr.FAnyAbilityActive());
    mgr.m_agrfAbilityCurrent.Append(0x2);
    EXPECT_TRUE(mgr.FAnyAbilityActive());
    mgr.m_agrfAbilityCurrent.FreeHeapBuffer();
}

} // namespace

namespace {

TEST(GadgetManager, PreserveWindowsFromScriptList)
{
    // The window struct as scripts lay it out: wink (4), pad, oid (8), start (4), end (4).
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(uint64_t(HashName("SPreserveWindow")));
    ASSERT_NE(pdesc, nullptr);
    EXPECT_EQ(SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_oidParam"))), 8);
    const int32_t awink[2] = {4, 5};
    const uint64_t aoid[2] = {11, 12};
    const int32_t atickMin[2] = {10, -14400};
    const int32_t atickMax[2] = {500, -14400};
    CSpliceStruct *apstruct[2];
    for (int i = 0; i < 2; ++i) {
        const void *apvField[4] = {&awink[i], &aoid[i], &atickMin[i], &atickMax[i]};
        apstruct[i] = CSpliceStruct::PNew(pdesc, apvField);
        ASSERT_NE(apstruct[i], nullptr);
    }
    CSpliceList *plist = PSpliceListNew(2, apstruct, kVarkStruct, CSpliceList::kModeOwned);
    plist->Retain();
    CAnimSet animset;
    CGadgetManager mgr(&animset);

    const int32_t id = mgr.PreserveWindowsFromList(plist);
    EXPECT_NE(id, -1);
    ASSERT_EQ(animset.m_arequest.C(), 2);
    EXPECT_EQ(animset.m_arequest[0].value, 11u);
    EXPECT_EQ(animset.m_arequest[0].tickEnd, 500);
    EXPECT_EQ(animset.m_arequest[1].kind, 5);
    EXPECT_EQ(animset.m_arequest[1].tickEnd, 500);       // the group's latest time
    EXPECT_EQ(mgr.PreserveWindowsFromList(nullptr), -1); // an absent list counts as empty
    plist->Release();
}

} // namespace
