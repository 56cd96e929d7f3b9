#include "ne/script/oft.h"
#include "ne/skill/skillmanager.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SkillManager, WalkMovesOnWhenManagersLeaveTheList)
{
    CSkillManager *apmgr[3] = {new CSkillManager, new CSkillManager, new CSkillManager};
    const CSkillManager *pmgrFirst = apmgr[0];
    std::vector<const CSkillManager *> arypmgrSeen, arypmgrNested;
    {
        CSkillManagerWalk walk;
        CSkillManagerWalk walkNested;
        while (CSkillManager *pmgr = walk.PNext()) {
            arypmgrSeen.push_back(pmgr);
            if (pmgr == apmgr[0]) {
                delete apmgr[0]; // the walk stands on it
                delete apmgr[1]; // the walk would read it next
            }
        }
        // A walk that had not started reads what is left.
        while (CSkillManager *pmgr = walkNested.PNext())
            arypmgrNested.push_back(pmgr);
    }
    ASSERT_GE(arypmgrSeen.size(), 2u);
    EXPECT_EQ(arypmgrSeen[arypmgrSeen.size() - 2], pmgrFirst);
    EXPECT_EQ(arypmgrSeen.back(), apmgr[2]);
    ASSERT_FALSE(arypmgrNested.empty());
    EXPECT_EQ(arypmgrNested.back(), apmgr[2]);
    delete apmgr[2];
    CSkillManagerWalk walkAfter;
    while (CSkillManager *pmgr = walkAfter.PNext())
        EXPECT_NE(pmgr, apmgr[2]);
}

TEST(SkillManager, OptionsHoldAtMostFourRecordsOnceEach)
{
    COft *apoft[5];
    for (COft *&poft : apoft) {
        poft = COft::PNew();
        COft::AddRef(poft);
    }
    auto *pmgr = new CSkillManager;
    for (COft *poft : apoft)
        pmgr->OptionsPush(poft);
    pmgr->OptionsPush(apoft[0]); // held already
    EXPECT_EQ(pmgr->m_cOptions, CSkillManager::s_cOptionsMax);
    EXPECT_EQ(apoft[0]->m_cRef, 2);
    EXPECT_EQ(apoft[4]->m_cRef, 1); // no room for it
    pmgr->OptionsPop(apoft[1]);
    EXPECT_EQ(pmgr->m_cOptions, 3);
    EXPECT_EQ(pmgr->m_apoftOptions[1], apoft[2]); // the ones above moved down
    EXPECT_EQ(apoft[1]->m_cRef, 1);
    delete pmgr;
    for (COft *poft : apoft) {
        EXPECT_EQ(poft->m_cRef, 1);
        COft::Release(poft);
    }
}

} // namespace
