#pragma once

class CCommandContext;

// The object through which a frame's GPU work is recorded. Main thread.
class CRenderContext
{
public:
    // Start-up phase 2: the context's defaults.
    void InitDefaults();
    // Per frame, after the world update.
    void Update();

    CCommandContext *m_pctxCurrent = nullptr; // the frame's current context; null outside a frame
};

// The one render context, built before start-up and alive for the whole run.
extern CRenderContext g_renderctx;
