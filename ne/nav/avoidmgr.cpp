#include "ne/nav/avoidmgr.h"

CAvoidManager *PAvoidManager()
{
    static CAvoidManager s_avoidmanager;
    return &s_avoidmanager;
}

void CAvoidManager::Update()
{
    // No character registers for avoidance yet, so there is nothing to file.
}

void CAvoidManager::Reset()
{
    // No character registers yet, so the buckets and the pool are empty already.
    ++m_cReset;
}
