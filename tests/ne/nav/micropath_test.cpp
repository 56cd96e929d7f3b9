#include "ne/nav/micropath.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>

namespace {

TEST(MicroPathSearch, InitClearsWhateverTheStackHeld)
{
    alignas(CMicroPath::SSearch) unsigned char ab[sizeof(CMicroPath::SSearch)];
    std::memset(ab, 0xcd, sizeof(ab));
    CMicroPath::SSearch &search = (new (ab) CMicroPath::SSearch)->Init();

    EXPECT_EQ(search.m_mode, CMicroPath::SSearch::s_modeNone);
    EXPECT_EQ(search.m_kindMask, 0u);
    EXPECT_EQ(search.m_pFilter, nullptr);
    for (const SVec4 *pv : {&search.m_posStart, &search.m_dir, &search.m_posTarget, &search.m_posGoal}) {
        EXPECT_EQ(pv->x, 0.0f);
        EXPECT_EQ(pv->w, 0.0f);
    }
    EXPECT_EQ(search.m_cPlane, 0);
    for (CMicroPath::SLink *plink : search.m_alist)
        EXPECT_EQ(plink, nullptr);
    EXPECT_EQ(search.m_listOpen.m_pHead, nullptr);
    EXPECT_EQ(search.m_listOpen.m_pTail, nullptr);
    EXPECT_EQ(search.m_cNodeOpened, 0);
    EXPECT_EQ(search.m_cNodeTotal, 0);
    EXPECT_EQ(search.m_goal.m_kind, -1);
}

} // namespace
