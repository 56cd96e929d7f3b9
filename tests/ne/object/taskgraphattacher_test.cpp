#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/object/taskgraphattacher.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidTaskgraphAttacherData = 807;

struct SAttacherFixture : SWorldObjectsFixture
{
    SAttacherFixture()
    {
        m_pattacher = static_cast<CTaskgraphAttacher *>(PSpawn(kcidTaskgraphAttacherData, 0xa77));
        for (int i = 0; i < 2; ++i)
            m_aploChild[i] = PSpawn(kcidSoData, 0xc0 + i, m_pattacher);
    }

    CTaskgraphAttacher *m_pattacher = nullptr;
    CLo *m_aploChild[2] = {};
};

} // namespace

TEST_F(SAttacherFixture, SpawnsAsItsOwnClass)
{
    ASSERT_NE(m_pattacher, nullptr);
    EXPECT_EQ(m_pattacher->ClassId(), kcidTaskgraphAttacher);
    EXPECT_EQ(m_aploChild[1]->m_pParent, m_pattacher);
}

TEST_F(SAttacherFixture, RemovalHandsTheTaskSlotsToEveryChild)
{
    m_pattacher->SetTaskSpan(3, 9);
    m_pattacher->RequestRemove();
    EXPECT_TRUE(m_pattacher->FRemoved());
    for (CLo *plo : m_aploChild) {
        EXPECT_EQ(plo->m_iFirstTask, 3);
        EXPECT_EQ(plo->m_iLastTask, 9);
    }
}

TEST_F(SAttacherFixture, StateChangesReachEveryChild)
{
    m_pattacher->ApplyStateChange(0, 0);
    EXPECT_TRUE(m_pattacher->FRemoved());
    for (CLo *plo : m_aploChild)
        EXPECT_TRUE(plo->FRemoved());
}
