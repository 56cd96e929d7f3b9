#pragma once

// The binding set record of the conversation layer. Main thread.
class CBindingSet
{
public:
    // Start-up phase 2.
    static void Init();
    // Every frame.
    static void Update();
};
