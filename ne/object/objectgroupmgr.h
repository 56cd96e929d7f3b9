#pragma once

// The manager of every object group. So far only the frame's call.
class ObjectGroupManager
{
public:
    // Per frame; main thread.
    static void Update();
};
