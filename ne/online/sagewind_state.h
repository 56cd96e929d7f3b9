#pragma once

// The co-op mode's own progress store. Main thread.
class CSagewindState
{
public:
    // Start-up phase 2.
    void Init();
    // Once per frame.
    void Tick();
};

CSagewindState *PSagewindState();
