#pragma once

#include <cstdint>

class CCommandContext;

// The object through which a frame's GPU work is recorded. Main thread.
class CRenderContext
{
public:
    // Start-up phase 2: the context's defaults.
    void InitDefaults();
    // Per frame, after the world update.
    void Update();

    // The two display settings that the profile hands over after a load or a reset, and saves
    // from here: what the display uses now, not what the profile last stored.
    void SetDisplaySettings(int32_t iDisplayA, bool fDisplayB);
    // Clamped to 0..1; NaN counts as 0.
    void SetHdrBrightness(float fl);
    // Overflow recovery at the frame's submission. fBusy: some recording of this frame
    // overflowed its buffers. A busy frame raises the overflow stage (at most 21), drops the
    // frame's recorded GPU work and runs the upkeep steps again; true when it was dropped.
    bool FRecoverFrame(bool fBusy);

    CCommandContext *m_pctxCurrent = nullptr; // the frame's current context; null outside a frame
    int32_t m_iDisplayA = -1;
    uint8_t m_fDisplayB = 1;
    int32_t m_nDisplayBLinked = 6; // follows m_fDisplayB: 6 while it is set, else 0
    float m_flHdrBrightness = 0;   // 0..1
    int32_t m_stageOverflow = 0;
    uint8_t m_fOverflowLastFrame = 0;
};

// The one render context, built before start-up and alive for the whole run.
extern CRenderContext g_renderctx;
