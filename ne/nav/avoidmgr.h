#pragma once

// The one avoidance manager, reached through PAvoidManager: files the walking characters into a
// spatial hash once per game tick so that they can steer around each other. Main thread only,
// no lock.
class CAvoidManager
{
public:
    // Per frame while simulating.
    void Update();
};

CAvoidManager *PAvoidManager();
