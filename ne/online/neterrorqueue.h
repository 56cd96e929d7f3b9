#pragma once

// Collects the error codes of the online services and reports each once. Reporters may be
// on any thread; the queue is worked through on the main thread.
class CNetErrorQueue
{
public:
    // Once per frame, after the other online updates and before the system dialogs.
    void Update();
};

CNetErrorQueue *PNetErrorQueue();
