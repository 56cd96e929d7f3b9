#include "ne/aijob/dangermgr.h"

CDangerManager *PDangerManager()
{
    static CDangerManager s_dangermanager;
    return &s_dangermanager;
}

void CDangerManager::Update()
{
    // No danger can be registered yet, so there is nothing to expire or turn into an area.
}
