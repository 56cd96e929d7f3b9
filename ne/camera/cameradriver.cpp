#include "ne/camera/cameradriver.h"

#include "ne/camera/cmanimated.h"
#include "ne/core/ptrset.h"
#include "ne/script/splicecallback.h"
#include "ne/world/worldmgr.h"

CCameraDriver::~CCameraDriver()
{
    SetTrackedRef(&m_pcmCamera, nullptr);
}

void CCameraDriver::SetCamera(CCmAnimated *pcm)
{
    SetTrackedRef(&m_pcmCamera, pcm);
}

CCmAnimated *CCameraDriver::PCamera() const
{
    return static_cast<CCmAnimated *>(m_pcmCamera);
}

void CCameraDriver::PlayAnimationInstance(CAnimation *panim, float dtBlendIn)
{
    CCmAnimated *pcm = PCamera();
    if (!pcm)
        return;
    pcm->AttachTo(this, m_iBoneAttach, 0);
    pcm->SetPosRotLocal({0.0f, 0.0f, 0.0f, 0.0f}, g_quatIdentity);
    pcm->m_dtBlendIn = dtBlendIn;
    pcm->m_iChannelFov = m_iChannelFov;
    m_panimPlaying = panim;
    if (!pcm->m_pview && g_worldmgr.m_pviewFirst)
        pcm->AttachToView(g_worldmgr.m_pviewFirst);
    PRunSpliceCallback(pcm, EVID_OnTrigger);
}

void CCameraDriver::OnAnimationEnd()
{
    CCm::DetachCameraFromView(this);
}

void CCameraDriver::StopAnimation()
{
    m_panimPlaying = nullptr;
}
