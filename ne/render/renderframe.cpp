#include "ne/render/renderframe.h"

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
    // No command lists are recorded yet; there is nothing to execute or present.
}
