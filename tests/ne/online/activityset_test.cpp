#include "ne/core/hashname.h"
#include "ne/online/activityset.h"
#include "ne/online/hashnames.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

uint64_t Id(const char *psz)
{
    return uint64_t(HashName(psz));
}

SWqActivitySetData::SRecord Record(const char *pszName, uint8_t fDefaultAvailable)
{
    SWqActivitySetData::SRecord rec{};
    rec.m_pszName = pszName;
    rec.m_fDefaultAvailable = fDefaultAvailable;
    return rec;
}

int CSubscription(const CSignalListener &listener)
{
    int c = 0;
    for (const CSignalListener::SRef *pref = listener.first; pref; pref = pref->nextInListener)
        ++c;
    return c;
}

// The first set loaded builds one entry per record (names registered, activities available by
// their default, tasks not) and follows four signals; a second set is ignored, also when it
// unloads; unloading the set in use empties everything.
TEST(ActivitySet, KeepsTheFirstSetAndBuildsItsEntries)
{
    const SWqActivitySetData::SRecord aactivity[] = {Record("act_open", 1), Record("act_closed", 0)};
    const SWqActivitySetData::SRecord atask[] = {Record("task_one", 1)};
    const SWqActivitySetData::SRecord asubtask[] = {Record("sub_one", 1), Record("sub_two", 0)};
    const SWqActivitySetData::SModeActivity amode[] = {{11, 2}, {12, 3}, {13, 2}};
    SWqActivitySetData data, dataOther;
    data.m_cid = dataOther.m_cid = kcidWqActivitySetData;
    data.m_aactivity = {aactivity, 2};
    data.m_atask = {atask, 1};
    data.m_asubtask = {asubtask, 2};
    data.m_amodeactivity = {amode, 3};
    dataOther.m_aactivity = {atask, 1};

    RunHook(&data, kslotActivate);
    RunHook(&dataOther, kslotActivate);
    CActivitySet &set = g_activityset;
    ASSERT_EQ(set.m_pdata, &data);
    EXPECT_EQ(set.m_aryactivity.size(), 2u);
    EXPECT_EQ(set.m_arytask.size(), 1u);
    EXPECT_EQ(set.m_arysubtask.size(), 2u);
    EXPECT_EQ(CSubscription(set), 4);

    const uint64_t idOpen = Id("act_open");
    EXPECT_STREQ(PszHashName(idOpen), "act_open");
    CActivityEntry *pentry = set.PFind(idOpen);
    ASSERT_NE(pentry, nullptr);
    EXPECT_EQ(pentry->m_kind, ACTIVITYENTRYK_Activity);
    EXPECT_EQ(pentry->m_fAvailable, 1);
    EXPECT_EQ(pentry->m_outcome, -1);
    EXPECT_EQ(pentry->m_iinstStart, -1);
    EXPECT_EQ(set.PFind(Id("act_closed"))->m_fAvailable, 0);
    EXPECT_EQ(set.PFind(Id("task_one"))->m_fAvailable, 0) << "tasks start unavailable";
    EXPECT_EQ(set.PFind(Id("sub_two"))->m_kind, ACTIVITYENTRYK_SubTask);
    EXPECT_EQ(set.PFind(Id("nothing")), nullptr);
    EXPECT_EQ(set.ModeActivityId(2), 11u);
    EXPECT_EQ(set.ModeActivityId(9), ~0ull);

    RunHook(&dataOther, kslotDeactivate);
    EXPECT_EQ(set.m_pdata, &data);
    RunHook(&data, kslotDeactivate);
    EXPECT_EQ(set.m_pdata, nullptr);
    EXPECT_TRUE(set.m_aryactivity.empty() && set.m_arytask.empty() && set.m_arysubtask.empty());
    EXPECT_EQ(CSubscription(set), 0);
    EXPECT_EQ(set.ModeActivityId(2), ~0ull);
}

} // namespace
