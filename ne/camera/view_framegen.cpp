#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstreamline.h"
#include "ne/camera/view.h"
#include "ne/render/rendersettings.h"
#include "ne/world/worldmgr.h"

#include <cstring>

namespace {

void CopyMatrix(float *pfl, const SXform &xform)
{
    static_assert(sizeof(SXform) == 16 * sizeof(float));
    std::memcpy(pfl, &xform, sizeof(SXform));
}

void CopyVector(float *pfl, const SVec4 &vec)
{
    pfl[0] = vec.x;
    pfl[1] = vec.y;
    pfl[2] = vec.z;
}

} // namespace

void CView::FillStreamlineConstants(qv::SQvStreamlineConstants *pconstants) const
{
    qv::SQvStreamlineConstants &constants = *pconstants;
    SXform mpWindowInv;
    if (!SXform::FInvertGaussJordan(WindowMatrix(m_aflWindowProj), mpWindowInv))
        mpWindowInv = g_xformIdentity;
    SXform mpViewToClip, mpClipToView, mpPrevClipToClip;
    SXform::Multiply(mpViewToClip, m_mpProj, mpWindowInv);
    if (!SXform::FInvertGaussJordan(mpViewToClip, mpClipToView))
        mpClipToView = g_xformIdentity;
    if (!SXform::FInvertGaussJordan(m_mpReproject, mpPrevClipToClip))
        mpPrevClipToClip = g_xformIdentity;
    CopyMatrix(constants.cameraViewToClip, mpViewToClip);
    CopyMatrix(constants.clipToCameraView, mpClipToView);
    CopyMatrix(constants.clipToPrevClip, m_mpReproject);
    CopyMatrix(constants.prevClipToClip, mpPrevClipToClip);
    const int iJitter = int(uint32_t(g_worldmgr.m_cFrame) % CRenderSettings::s_cJitter);
    constants.jitterOffset[0] = g_rendersettings.m_aflJitter[iJitter][0];
    constants.jitterOffset[1] = -g_rendersettings.m_aflJitter[iJitter][1];
    constants.mvecScale[0] = -1.0f;
    constants.mvecScale[1] = -1.0f;
    const SVec4 &l = m_xformRender.row[1];
    CopyVector(constants.cameraPos, m_posRenderOrigin);
    CopyVector(constants.cameraFwd, m_xformRender.row[0]);
    CopyVector(constants.cameraUp, m_xformRender.row[2]);
    CopyVector(constants.cameraRight, {-l.x, -l.y, -l.z, 0.0f});
    constants.cameraNear = m_distNear;
    constants.cameraFar = m_distFar;
    constants.cameraFOV = m_fov;
    constants.cameraAspectRatio = m_aspect;
    constants.reset = m_levelReset != 0;
    constants.orthographicProjection = m_fImposterB != 0;
}

void CView::SetStreamlineConstants() const
{
    qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
    if (!papp || !papp->FWantsFrameGenConstants(this, uint32_t(g_worldmgr.m_cFrame)))
        return;
    qv::SQvStreamlineConstants constants;
    FillStreamlineConstants(&constants);
    qv::IQvReflex *preflex = qv::GetReflex();
    papp->SetFrameGenConstants(constants, preflex ? preflex->PRenderFrameToken() : nullptr);
}
