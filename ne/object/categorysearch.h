#pragma once

// The object category search: a job over the world's streaming cells, started at the start of
// the frame and finished after the file pump. So far only the calls of start-up and the frame.
// Main thread.
class CategorySearch
{
public:
    static void Init();
    static void KickJob();
    static void FinishJob();
    // A warp counts as a pending user while it runs; never below 0.
    static void AddPendingUser();
    static void RemovePendingUser();
    static int CPendingUser();
};
