#include "ne/boot/mainloop.h"

#include "ne/boot/frame.h"

void RunMainLoopWith(IFrameDriver *pdriver, SFrameState *pstate)
{
    while (pstate->m_pfRun && *pstate->m_pfRun)
        UpdateFrameWith(pdriver, pstate);
}

void RunMainLoop(uint8_t *pfRun)
{
    SFrameState state;
    state.m_pfRun = pfRun;
    RunMainLoopWith(PEngineFrameDriver(), &state);
}
