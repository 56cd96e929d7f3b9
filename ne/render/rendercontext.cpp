#include "ne/render/rendercontext.h"

#include <algorithm>
#include <cmath>

CRenderContext g_renderctx;

namespace {

constexpr int32_t kDisplayBLinkedOn = 6;

} // namespace

void CRenderContext::InitDefaults()
{
    // The defaults are the constructed values until output modes are read from the options.
}

void CRenderContext::Update()
{
    // Nothing to update until the context records frames.
}

void CRenderContext::SetDisplaySettings(int32_t iDisplayA, bool fDisplayB)
{
    m_iDisplayA = iDisplayA;
    m_fDisplayB = fDisplayB ? 1 : 0;
    m_nDisplayBLinked = fDisplayB ? kDisplayBLinkedOn : 0;
}

void CRenderContext::SetHdrBrightness(float fl)
{
    m_flHdrBrightness = std::isnan(fl) ? 0.0f : std::clamp(fl, 0.0f, 1.0f);
}
