#include "ne/camera/cameradriver.h"

#include "ne/anim/animation.h"
#include "ne/camera/cmanimated.h"
#include "ne/core/ptrset.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicecallback.h"
#include "ne/world/objectdirectory.h"
#include "ne/world/worldmgr.h"

extern const uint32_t g_cbCCameraDriver = sizeof(CCameraDriver);

void *PvCreateCCameraDriver(void *pvArena)
{
    return PvCreateBasic<CCameraDriver>(pvArena);
}

void DestroyCCameraDriver(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

// The end of the driver's animation takes the camera off the view.
void OnAnimationEnd(CBasic *pdriver)
{
    CCm::DetachCameraFromView(static_cast<CCameraDriver *>(pdriver));
}

} // namespace

CCameraDriver::~CCameraDriver()
{
    // The animation may outlive the driver for a moment; it must not call back into it.
    if (CAnimation *panim = PAnimation())
        panim->DropEndCallback(this, &OnAnimationEnd);
    SetTrackedRef(&m_panimPlaying, nullptr);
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

CAnimation *CCameraDriver::PAnimation() const
{
    return static_cast<CAnimation *>(m_panimPlaying);
}

void CCameraDriver::PlayAnimation(const SAnimationData *pdata, float dtBlendIn)
{
    if (!PCamera() || !pdata)
        return;
    CLo *plo = PLoSpawnComplete(const_cast<SAnimationData *>(pdata), m_pspawnOwner, this, nullptr);
    if (plo)
        PlayAnimationInstance(static_cast<CAnimation *>(plo), dtBlendIn);
}

void CCameraDriver::PlayAnimationInstance(CAnimation *panim, float dtBlendIn)
{
    CCmAnimated *pcm = PCamera();
    if (!pcm || !panim)
        return;
    pcm->AttachTo(this, m_iBoneAttach, 0);
    pcm->SetPosRotLocal({0.0f, 0.0f, 0.0f, 0.0f}, g_quatIdentity);
    pcm->m_dtBlendIn = dtBlendIn;
    pcm->m_iChannelFov = m_iChannelFov;
    // An animation this one replaces is no longer the driver's: its end must not take the
    // camera off the view while the new one plays.
    if (CAnimation *panimOld = PAnimation(); panimOld && panimOld != panim)
        panimOld->DropEndCallback(this, &OnAnimationEnd);
    SetTrackedRef(&m_panimPlaying, panim);
    panim->Start();
    if (!pcm->m_pview && g_worldmgr.m_pviewFirst)
        pcm->AttachToView(g_worldmgr.m_pviewFirst);
    PRunSpliceCallback(pcm, EVID_OnTrigger);
    // The trigger callback may have stopped it already.
    if (PAnimation() == panim)
        panim->SetEndCallback(this, &OnAnimationEnd);
}

const SAnimationData *CCameraDriver::PFindAnimation(uint64_t hashName, const CLo *ploOther) const
{
    const CObjectDirectory *pdir = (ploOther ? ploOther : this)->PDefinitionTable();
    const SLoadable *pload = pdir ? pdir->PFind(hashName) : nullptr;
    if (!pload || !FClassIdIsA(pload->m_cid, kcidAnimationData))
        return nullptr;
    return static_cast<const SAnimationData *>(pload);
}

void CCameraDriver::TriggerByName(uint64_t hashName, const CLo *ploOther, float dtBlendIn)
{
    PlayAnimation(PFindAnimation(hashName, ploOther), dtBlendIn);
}

bool CCameraDriver::FTryPlay(const SAnimationData *pdata, const CLo *ploPlacer, float dtBlendIn)
{
    if (!pdata)
        return false;
    const CLo *plo = ploPlacer ? ploPlacer : this;
    const CXo *pxoPlacer = FClassIdIsA(plo->ClassId(), kcidXo) ? static_cast<const CXo *>(plo) : nullptr;
    if (FClassIdIsA(pdata->m_cid, kcidAnimCameraData) &&
        !static_cast<const SAnimCameraData *>(pdata)->FTestClearance(pxoPlacer, nullptr))
        return false;
    if (FClassIdIsA(pdata->m_cid, kcidAnimPathData) &&
        SAnimPathData::FIsPathBlocked(static_cast<const SAnimPathData *>(pdata), pxoPlacer, nullptr, nullptr))
        return false;
    PlayAnimation(pdata, dtBlendIn);
    return true;
}

bool CCameraDriver::FTryTrigger(uint64_t hashName, const CLo *ploOther, float dtBlendIn)
{
    return FTryPlay(PFindAnimation(hashName, ploOther), ploOther, dtBlendIn);
}

bool CCameraDriver::FTryTriggerDefinition(const SAnimationData *pdata, float dtBlendIn)
{
    return FTryPlay(pdata, nullptr, dtBlendIn);
}

void CCameraDriver::StopAnimation()
{
    CAnimation *panim = PAnimation();
    if (!panim)
        return;
    SetTrackedRef(&m_panimPlaying, nullptr);
    CAnimation::Stop(panim, 0.0f, this, &OnAnimationEnd);
    CLo::Destroy(panim);
}
