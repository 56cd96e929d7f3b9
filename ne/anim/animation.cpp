#include "ne/anim/animation.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbSAnimationData = sizeof(SAnimationData);
extern const uint32_t g_cbCAnimation = sizeof(CAnimation);

void *PvCreateSAnimationData(void *)
{
    return PvCreateData<SAnimationData>(kcidAnimationData);
}

void DestroySAnimationData(void *pv)
{
    DestroyData<SAnimationData>(pv);
}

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
