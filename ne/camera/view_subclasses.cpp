#include "ne/camera/view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kflLightVectorSqMin = 1e-30f;

void ClearResetLevel(CView *pview)
{
    pview->m_levelReset = 0;
}

SVec4 NormalisedLight(const SVec4 &vec)
{
    const float sq = vec.x * vec.x + vec.y * vec.y + vec.z * vec.z;
    if (!(sq > kflLightVectorSqMin))
        return {0.0f, 0.0f, 1.0f, 0.0f};
    const float r = 1.0f / std::sqrt(sq);
    return {vec.x * r, vec.y * r, vec.z * r, 0.0f};
}

} // namespace

CViewImposter::CViewImposter()
{
    m_fImposterA = 1;
    m_fImposterB = 1;
    m_fWorldView = 0;
}

void CViewImposter::GetFrustumPlanes(int cplane, SVec4 *aplane, float, float) const
{
    std::copy(m_aplaneStored, m_aplaneStored + std::clamp(cplane, 0, int(IPLANE_Max)), aplane);
}

CViewSplitScreen::CViewSplitScreen() : m_listenerResetClear(this, kiStageListLodScales, ClearResetLevel)
{
    m_vecLight = NormalisedLight({0.3f, -0.2f, -1.0f, 0.0f});
}

void CViewSplitScreen::InitFromDefinition(const SSpawnArgs *pargs)
{
    CView::InitFromDefinition(pargs);
    // A split-screen view stays out of the world's view list.
    m_fWorldView = 0;
}

void CViewSplitScreen::OnAdd()
{
    CView::OnAdd();
    m_listenerLod.Register();
    m_listenerFocus.Register();
    m_listenerResetClear.Register();
}

void CViewSplitScreen::OnRemove()
{
    CView::OnRemove();
    m_listenerLod.ReleaseSlot();
    m_listenerFocus.ReleaseSlot();
    m_listenerResetClear.ReleaseSlot();
}

void CViewSplitScreen::SetShadowPlane(const SVec4 &normal, const SVec4 &pos)
{
    m_planeShadow = {normal.x, normal.y, normal.z, normal.x * pos.x + normal.y * pos.y + normal.z * pos.z};
}

void CViewSplitScreen::SetLightVector(const SVec4 &vec)
{
    m_vecLight = NormalisedLight(vec);
}
