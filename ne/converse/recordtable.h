#pragma once

// The record table of the conversation layer. Main thread.
class CRecordTable
{
public:
    // Start-up phase 1; always true.
    static bool FStart();
    // Every frame.
    static void Update();
};
