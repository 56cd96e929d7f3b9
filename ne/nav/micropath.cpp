#include "ne/nav/micropath.h"

CMicroPath::SSearch &CMicroPath::SSearch::Init()
{
    m_mode = s_modeNone;
    m_kindMask = 0;
    m_pFilter = nullptr;
    m_posStart = g_vecZero;
    m_dir = g_vecZero;
    m_posTarget = g_vecZero;
    m_posGoal = g_vecZero;
    m_cPlane = 0;
    for (SLink *&plink : m_alist)
        plink = nullptr;
    m_listOpen = {nullptr, nullptr};
    m_cNodeOpened = 0;
    m_cNodeTotal = 0;
    m_goal.m_kind = -1;
    return *this;
}
