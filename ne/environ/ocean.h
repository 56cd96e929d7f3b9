#pragma once

class CCommandContext;

// The ocean and its GPU height probes. Main thread.
class COcean
{
public:
    // Per frame, after the world update.
    static void DispatchProbes(CCommandContext *pctx);
};
