#include "ne/render/renderframe.h"

#include "ne/gfx/presenttarget.h"

CRenderFrame g_renderframe;

void CRenderFrame::Init()
{
    // Completion slots and frame memory come with the first recorded work; none exists yet.
}

void CRenderFrame::Begin(uint32_t)
{
    // Nothing is recorded yet, so there is no GPU frame to open.
}

void CRenderFrame::Flip()
{
    // No scene is recorded yet: the frame is the game image as it stands, shown and presented.
    g_presenttarget.Present();
}
