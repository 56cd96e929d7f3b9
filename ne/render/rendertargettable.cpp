#include "ne/render/rendertargettable.h"

CRenderTargetTable g_rendertargets;

void ReleaseSizedTargets(CRenderTargetTable *)
{
    // No row is registered yet, so no set holds a texture.
}

void RecreateSizedTargets(CRenderTargetTable *)
{
    // No row is registered yet, so no set follows the view size.
}
