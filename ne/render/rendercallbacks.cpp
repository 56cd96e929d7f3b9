#include "ne/render/rendercallbacks.h"

#include "ne/core/staticlock.h"

namespace {

CStaticLock s_lockRenderCallback;

} // namespace

CStaticLock *PRenderCallbackLock()
{
    return &s_lockRenderCallback;
}

void CRenderCallbacks::Init()
{
    // No pass registers a callback yet.
}
