#pragma once

// The one avoidance manager, reached through PAvoidManager: files the walking characters into a
// spatial hash once per game tick so that they can steer around each other. Main thread only,
// no lock.
class CAvoidManager
{
public:
    // Per frame while simulating.
    void Update();
    // World unload: the buckets and node pool empty and pending removals apply.
    void Reset();

    int m_cReset = 0; // world unloads seen
};

CAvoidManager *PAvoidManager();
