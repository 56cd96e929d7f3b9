#include "ne/scene/proxysetrenderer.h"

void CProxySetRenderer::Init()
{
    // The buffers and the sync thread come with the proxy-set techniques, which are not loaded yet.
}
