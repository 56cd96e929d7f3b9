#include "ne/render/rendercontext.h"

CRenderContext g_renderctx;

void CRenderContext::InitDefaults()
{
    // The defaults are the constructed values until output modes are read from the options.
}

void CRenderContext::Update()
{
    // Nothing to update until the context records frames.
}
