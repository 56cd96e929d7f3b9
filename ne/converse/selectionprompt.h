#pragma once

// The selection prompt of interactions. Main thread.
class CSelectionPrompt
{
public:
    // Start-up phase 2: the prompt's pooled record.
    static void Init();
};
