#pragma once

#include <cstdint>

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
    // The terrain node the search's record publishes; -1 while there is no record, as now.
    static int32_t GetResultIndex();
};
