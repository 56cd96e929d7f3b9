#include "ne/render/rendercontext.h"

#include "ne/environ/terrainresources.h"

#include <algorithm>
#include <cmath>

CRenderContext g_renderctx;

namespace {

constexpr int32_t kDisplayBLinkedOn = 6;
constexpr int32_t kstageOverflowMax = 21;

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

bool CRenderContext::FRecoverFrame(bool fBusy)
{
    if (fBusy) {
        if (m_stageOverflow < kstageOverflowMax) {
            ++m_stageOverflow;
            m_fOverflowLastFrame = 1;
        }
    } else if (m_stageOverflow > 0) {
        m_fOverflowLastFrame = 0;
    }
    if (!fBusy)
        return false;
    // What the frame recorded is dropped: the upkeep steps record their work again.
    g_terrainres.OnGpuReset();
    return true;
}
