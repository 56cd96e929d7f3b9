#include "ne/camera/cm.h"
#include "ne/camera/cmfollow.h"
#include "ne/camera/cmintegrated.h"
#include "ne/camera/cmmanual.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/core/ptrset.h"
#include "ne/render/rendersettings.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

SViewTunables g_viewtunables;

namespace {

constexpr float kflLodScaleMin = 0.05f;
constexpr float kflLodScaleAMin = 0.1f;
constexpr float kflMotionStepMin = 0.0001f;

void RunLodScales(CView *pview)
{
    pview->UpdateLodScales();
}

void RunFocus(CView *pview)
{
    pview->UpdateFocusTarget();
}

CLo *PLoOf(CBasic *pobj)
{
    return static_cast<CLo *>(pobj);
}

} // namespace

CBasic *CViewListener::POwner()
{
    return m_pview;
}

CView::CView()
    : m_listenerLod(this, kiStageListLodScales, RunLodScales),
      m_listenerFocus(this, kiStageListFocus, RunFocus)
{
    m_aspect = kflAspectDisplayDefault;
    m_sProjH = m_aspect * m_sProjV;
    SetTrackedRef(&m_pviewParam, this);
    // The stored field of view equals the new one, so SetFov would do nothing.
    m_fov = 0.0f;
    SetFov(1.0f);
}

CView::~CView()
{
    // The built-in modes detach from this view as they go.
    delete m_pcmManual;
    delete m_pcmFixed;
    delete m_pcmFollow;
    m_pcmManual = nullptr;
    m_pcmFixed = nullptr;
    m_pcmFollow = nullptr;
    // Modes attached from elsewhere outlive the view: they must not point at it.
    for (CCm *pcm : m_apcm)
        pcm->m_pview = nullptr;
    m_apcm.clear();
    m_pcmActive = nullptr;
    g_worldmgr.RemoveView(this);
    SetTrackedRef(&m_pviewParam, nullptr);
    SetTrackedRef(&m_ploFocusOverride, nullptr);
    SetTrackedRef(&m_ploFocus, nullptr);
    SetTrackedRef(&m_pcmFocus, nullptr);
    SetTrackedRef(&m_ploFocusCoop, nullptr);
}

void CView::InitFromDefinition(const SSpawnArgs *pargs)
{
    CLo::InitFromDefinition(pargs);
    UpdateProjection();
    if (!m_fWorldView)
        return;
    SetLookAt({2000.0f, 0.0f, 500.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
    PCmManual();
    PCmFixed();
}

void CView::OnAdd()
{
    CLo::OnAdd();
    if (!m_fWorldView)
        return;
    g_worldmgr.AddView(this);
    m_listenerLod.Register();
    m_listenerFocus.Register();
}

void CView::OnRemove()
{
    CLo::OnRemove();
    if (!m_fWorldView)
        return;
    g_worldmgr.RemoveView(this);
    m_listenerLod.ReleaseSlot();
    m_listenerFocus.ReleaseSlot();
}

void CView::Despawn()
{
    ClearFocusOverride();
    SetTrackedRef(&m_ploFocus, nullptr);
    SetTrackedRef(&m_pcmFocus, nullptr);
    CLo::Despawn();
}

void CView::OnObjectSwap(CLo *ploOld, CLo *ploNew)
{
    CBasic *pcmFocus = m_pcmFocus;
    if (!pcmFocus || pcmFocus->ClassId() != kcidCmIntegrated || ploOld != PLoOf(m_ploFocus))
        return;
    CCmIntegrated *pcmi = static_cast<CCmIntegrated *>(pcmFocus);
    SetCameraOfObject(ploOld, nullptr);
    SetTrackedRef(&m_ploFocus, ploNew);
    SetCameraOfObject(ploNew, pcmi);
    pcmi->SetTarget(ploNew);
}

// The focus object's frame in the free modes: the camera hangs on the character.
// Where the view finds a followed object: a character at its focus bone, anything else at its
// own position. A character whose skeleton lacks the bone counts at its own position too: the
// bone's identity stand-in would put the camera and the listener at the world's origin.
static SVec4 FocusPosition(const CXo *pxo)
{
    const int32_t cid = pxo->ClassId();
    if (cid >= kcidStep && cid <= kcidStepLast) {
        bool fFound = false;
        const SXform xform = static_cast<const CStep *>(pxo)->BoneTransformGet(&fFound);
        if (fFound)
            return xform.row[3];
    }
    return pxo->GetPosWorld();
}

void CView::GetWorldMatrix(SXform &out) const
{
    CLo *plo = PLoOf(m_ploFocus);
    CXo *pxo = PXo(plo);
    const bool fFreeMode = m_pcmActive && (m_pcmActive == static_cast<const CCm *>(m_pcmManual) ||
                                           m_pcmActive == static_cast<const CCm *>(m_pcmFixed));
    if (!pxo || !fFreeMode) {
        out = m_xformWorld;
        return;
    }
    pxo->GetMatWorld(out);
    const SVec4 pos = FocusPosition(pxo);
    out.row[3] = {pos.x, pos.y, pos.z, 1.0f};
}

float CView::GetYaw() const
{
    SXform xform;
    GetWorldMatrix(xform);
    return std::atan2(xform.row[0].y, xform.row[0].x);
}

SVec4 CView::ScreenFromUi(float xUi, float yUi, float depth) const
{
    // UI coordinates are measured in a frame 1080 units high.
    constexpr float kflUiHeight = 1080.0f;
    const float flWidth = kflUiHeight * m_aspect;
    return {2.0f * xUi / flWidth, 2.0f * yUi / kflUiHeight, depth, depth};
}

float CView::ZoomFactor(float fov) const
{
    return g_viewtunables.m_rZoom * 5.0f / (std::tan(fov * 0.5f) * m_aspect);
}

float CView::FovLodFactor(float a)
{
    if (!g_viewtunables.m_fFovLodCompensation || g_worldmgr.m_fCinematicPlaying)
        return 1.0f;
    if (a > 1.1f)
        return 0.9f / a;
    if (a >= 0.5f)
        return 1.0f;
    return 0.9f / a - 0.7199999f;
}

void CView::UpdateLodScales()
{
    const float k = FovLodFactor(m_fovCull / g_rendersettings.m_fovReference);
    const float t = CDegradationLevels::DetailFactor(g_degradationlevels.m_level);
    const CRenderSettings &rs = g_rendersettings;
    m_asLod[0] = rs.m_asDistance[0] * k * t * rs.m_asMultiplier[0];
    m_asLod[1] = rs.m_asDistance[1] * k * t * rs.m_asMultiplier[1];
    m_asLod[2] = rs.m_asDistance[2] * m_asLod[0] * rs.m_asMultiplier[2];
    for (float &s : m_asLod)
        if (!(s > 0.0f))
            s = kflLodScaleMin;
}

// {1/s, 1/s, r/s, r/s} for detail scale i of the parameter view.
static SVec4 ProjectionScale(const CView *pview, int i)
{
    const CView *pviewParam = pview->m_pviewParam ? static_cast<const CView *>(pview->m_pviewParam) : pview;
    const float s = pviewParam->m_asLod[i];
    const float r = g_viewtunables.m_rProjectionScaleFar;
    return {1.0f / s, 1.0f / s, r / s, r / s};
}

SVec4 CView::GetProjectionScaleH() const
{
    return ProjectionScale(this, 0);
}

SVec4 CView::GetProjectionScaleV() const
{
    return ProjectionScale(this, 1);
}

float CView::GetLodScaleC() const
{
    const CView *pview = m_pviewParam ? static_cast<const CView *>(m_pviewParam) : this;
    return pview->m_asLod[2];
}

float CView::GetLodScaleA() const
{
    return std::max(m_asLod[0], kflLodScaleAMin);
}

void CView::GetListenerState(SVec4 *ppos, SVec4 *pvec, float *pratio) const
{
    CXo *pxo = PXo(PFocusObject());
    if (m_pcmActive && m_pcmActive->FFollowsTarget() && pxo) {
        *ppos = FocusPosition(pxo);
        *pvec = pxo->GetVelCenterWorld();
    } else {
        *ppos = m_xformWorldCopy.row[3];
        const float dt = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
        if (dt > kflMotionStepMin)
            *pvec = {m_vel.x / dt, m_vel.y / dt, m_vel.z / dt, 0.0f};
        else
            *pvec = {};
    }
    *pratio = 0.0f;
    if (m_pcmActive && m_pcmActive->ClassId() == kcidCmIntegrated)
        *pratio = static_cast<const CCmIntegrated *>(m_pcmActive)->m_rViewToFocusListener;
}

void CView::SetScreenOffset(int i, float x, float y)
{
    if (i < 0 || i >= 6)
        return;
    m_aoffScreen[i] = {x, y, 0.0f, 0.0f};
}

void CView::ClearScreenOffsets()
{
    for (SVec4 &off : m_aoffScreen)
        off = {};
}

SVec4 CView::GetScreenOffset(uint32_t grfMask, float *pySum) const
{
    SVec4 sum = {};
    for (int i = 0; i < 6; ++i) {
        if (grfMask & (1u << i)) {
            sum.x += m_aoffScreen[i].x;
            sum.y += m_aoffScreen[i].y;
        }
    }
    if (pySum)
        *pySum = sum.y;
    return sum;
}

CCmManual *CView::PCmManual()
{
    if (!m_pcmManual)
        m_pcmManual = new CCmManual;
    return m_pcmManual;
}

CCmFixed *CView::PCmFixed()
{
    if (!m_pcmFixed)
        m_pcmFixed = new CCmFixed;
    return m_pcmFixed;
}

CCmFollow *CView::PCmFollow()
{
    if (!m_pcmFollow)
        m_pcmFollow = new CCmFollow;
    return m_pcmFollow;
}
