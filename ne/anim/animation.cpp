#include "ne/anim/animation.h"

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
    if (!pdata || cValue != pdata->cParam)
        return;
    m_aflParam.m_c = 0;
    for (int i = 0; i < cValue; ++i)
        m_aflParam.Append(aflValue[i]);
}
