#include "ne/nav/pathmgr.h"

#include "ne/math/vec.h"

CPathManager g_pathmanager;

CPathManager *PPathManager()
{
    return &g_pathmanager;
}

void CPathManager::Update()
{
    // No terrain tile, path mesh or path request is registered yet, so there is nothing to build.
}

void CPathManager::EndFrame()
{
    // Update starts no build or search job yet, so there is nothing to wait for.
}

bool CPathManager::BuildPathBetween(const SVec4 &) const
{
    return true;
}

void CPathManager::ServiceRequests()
{
    // No path request can be made yet, so none is pending.
    ++m_cServiceRequests;
}

void CPathManager::RebuildDirty()
{
    // No navigation grid is built yet, so nothing can be dirty.
    ++m_cRebuildDirty;
}
