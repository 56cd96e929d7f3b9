#include "ne/environ/wetnessrenderer.h"

#include "ne/environ/renderparams.h"

#include <cmath>

float CWetnessRenderer::s_flPuddleLevel = 0.0f;

namespace {

constexpr float kflPuddleStep = 0.005f;

float PuddleTarget()
{
    return g_renderParams.blockFrame.m_arow[RTWK_WetnessPuddle].value.fl;
}

} // namespace

void CWetnessRenderer::Init()
{
    // The ripple map is created with the ripple technique, which is not loaded yet.
}

void CWetnessRenderer::Tick()
{
    // No effect reads the snow record yet.
}

void CWetnessRenderer::UpdatePuddleLevel(bool fSnap)
{
    const float target = PuddleTarget();
    if (fSnap) {
        s_flPuddleLevel = target;
        return;
    }
    const float step = std::fabs(g_renderParams.blockFrame.m_arow[RTWK_WetnessPuddleFillRate].value.fl) * kflPuddleStep;
    const float d = target - s_flPuddleLevel;
    s_flPuddleLevel = std::fabs(d) <= step ? target : s_flPuddleLevel + (d > 0.0f ? step : -step);
}

bool CWetnessRenderer::FPuddleLevelSettled()
{
    return s_flPuddleLevel == PuddleTarget();
}
