#include "ne/aijob/dangermgr.h"

CDangerManager g_dangermanager;

CDangerManager *PDangerManager()
{
    return &g_dangermanager;
}

void CDangerManager::Update()
{
    // No danger can be registered yet, so there is nothing to expire or turn into an area.
}

void CDangerManager::ReleaseAll()
{
    // No danger can be registered yet, so no record is out of the pool.
    ++m_cReleaseAll;
}
