#pragma once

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
};

CPathManager *PPathManager();
extern CPathManager g_pathmanager;
