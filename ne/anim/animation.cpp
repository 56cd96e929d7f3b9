#include "ne/anim/animation.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbCAnimation = sizeof(CAnimation);

QM_DEFINE_DATA_FACTORY(SAnimationData, kcidAnimationData)

void *PvCreateCAnimation(void *pvArena)
{
    return PvCreateBasic<CAnimation>(pvArena);
}

void DestroyCAnimation(void *pv)
{
    DeleteVirtualObject(pv);
}

int SAnimationData::FindParam(uint64_t hashName) const
{
    for (int i = 0; i < cParam; ++i) {
        if (ahashParam[i] == hashName)
            return i;
    }
    return -1;
}

void CAnimation::SetParams(int cValue, const float *aflValue)
{
    const SAnimationData *pdata = PData();
    if (!pdata || cValue != pdata->cParam)
        return;
    m_aflParam.m_c = 0;
    for (int i = 0; i < cValue; ++i)
        m_aflParam.Append(aflValue[i]);
}

void CAnimation::SetEndCallback(CBasic *powner, PfnAnimationEnd pfn)
{
    m_pownerEnd = powner;
    m_pfnEnd = pfn;
}

void CAnimation::DropEndCallback(const CBasic *powner, PfnAnimationEnd pfn)
{
    if (m_pownerEnd == powner && m_pfnEnd == pfn)
        SetEndCallback(nullptr, nullptr);
}

void CAnimation::Stop(CAnimation *panim, float dtBlendOut, CBasic *powner, PfnAnimationEnd pfnDrop)
{
    panim->DropEndCallback(powner, pfnDrop);
    panim->m_dtBlendOut = dtBlendOut;
    panim->End();
}

void CAnimation::End()
{
    m_fPlaying = false;
    // Cleared first: the callback may start the animation again or register another one.
    CBasic *powner = m_pownerEnd;
    const PfnAnimationEnd pfn = m_pfnEnd;
    SetEndCallback(nullptr, nullptr);
    if (pfn)
        pfn(powner);
}

QM_DEFINE_DATA_FACTORY(SAnimCameraData, kcidAnimCameraData)

QM_DEFINE_DATA_FACTORY(SAnimPathData, kcidAnimPathData)
