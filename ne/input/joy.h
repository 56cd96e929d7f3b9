#pragma once

// The controller object that every consumer of controller input holds. Main thread only.
class CJoy
{
public:
    // Per frame, after the world update.
    static void UpdateLate();
};
