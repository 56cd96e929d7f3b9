#pragma once

// The queue of system dialogs, shown one at a time. Main thread.
class CSystemDialogQueue
{
public:
    // Once per frame, right after the network error queue.
    void Update();
};

CSystemDialogQueue *PSystemDialogQueue();
