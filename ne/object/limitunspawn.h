#pragma once

// Caps four categories of transient objects: above a category's cap the oldest locally owned
// objects are destroyed, every frame. So far only the frame's call. Main thread.
class CLimitUnspawnManager
{
public:
    // The per-frame cap pass.
    static void EnforceLimits();
};
