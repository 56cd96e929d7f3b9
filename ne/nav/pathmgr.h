#pragma once

struct SVec4;

// The one navigation object of the game, reached through PPathManager: the navigation grid of the
// streamed world, its sections, obstacles and path requests. No grid is built yet. Main thread
// only; jobs it starts will take its own locks.
class CPathManager
{
public:
    // Early in the frame while a world pack is loaded: brings the navigation data in line with the
    // world and starts the path search.
    void Update();
    // Late in the frame: finishes the staged build and the path search.
    void EndFrame();

    // A batch of path requests held open while a warp covers the screen.
    void BeginRequestBatch() { ++m_cBatch; }
    void EndRequestBatch()
    {
        if (m_cBatch > 0)
            --m_cBatch;
    }
    // Whether a path between the two points can be built now; with no navigation grid every
    // point is open ground.
    bool BuildPathBetween(const SVec4 &pos) const;
    // World unload: the pending path requests are answered before the world goes.
    void ServiceRequests();
    // World reset: the navigation data marked dirty is rebuilt.
    void RebuildDirty();

    int m_cBatch = 0;
    int m_cServiceRequests = 0; // unload services
    int m_cRebuildDirty = 0;    // reset rebuilds
};

CPathManager *PPathManager();
extern CPathManager g_pathmanager;
