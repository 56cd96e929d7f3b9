#include "ne/camera/framegen.h"
#include "ne/camera/view.h"
#include "ne/render/rendersettings.h"
#include "ne/world/worldmgr.h"

SFrameGenLinks g_framegenlinks = {};

void CView::SetStreamlineConstants() const
{
    const SFrameGenLinks &links = g_framegenlinks;
    if (!links.pfnFWantsConstants || !links.pfnSetConstants || !links.pfnFWantsConstants(this))
        return;
    SFrameGenConstants constants;
    SXform mpWindowInv;
    if (!SXform::FInvertGaussJordan(WindowMatrix(m_aflWindowProj), mpWindowInv))
        mpWindowInv = g_xformIdentity;
    SXform::Multiply(constants.mpCameraViewToClip, m_mpProj, mpWindowInv);
    if (!SXform::FInvertGaussJordan(constants.mpCameraViewToClip, constants.mpClipToCameraView))
        constants.mpClipToCameraView = g_xformIdentity;
    constants.mpClipToPrevClip = m_mpReproject;
    if (!SXform::FInvertGaussJordan(m_mpReproject, constants.mpPrevClipToClip))
        constants.mpPrevClipToClip = g_xformIdentity;
    const int iJitter = int(uint32_t(g_worldmgr.m_cFrame) % CRenderSettings::s_cJitter);
    constants.aflJitter[0] = g_rendersettings.m_aflJitter[iJitter][0];
    constants.aflJitter[1] = -g_rendersettings.m_aflJitter[iJitter][1];
    constants.posCamera = m_posRenderOrigin;
    const SVec4 &l = m_xformRender.row[1];
    constants.dirForward = m_xformRender.row[0];
    constants.dirUp = m_xformRender.row[2];
    constants.dirRight = {-l.x, -l.y, -l.z, 0.0f};
    constants.distNear = m_distNear;
    constants.distFar = m_distFar;
    constants.fov = m_fov;
    constants.aspect = m_aspect;
    constants.fReset = m_levelReset != 0;
    constants.fOrthographic = m_fImposterB != 0;
    const uint32_t token = links.pfnFrameToken ? links.pfnFrameToken() : 0;
    links.pfnSetConstants(constants, token);
}
