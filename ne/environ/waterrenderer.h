#pragma once

class CCommandContext;

// Water and ocean drawing. One static instance; main thread.
class CWaterRenderer
{
public:
    // Start-up phase 2.
    static void Startup();
    // Per frame.
    static void PrepareFrame(CCommandContext *pctx);
};
