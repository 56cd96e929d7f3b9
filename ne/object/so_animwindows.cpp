#include "ne/anim/animset.h"
#include "ne/object/so.h"

void CSo::SetModelParamBlock(std::vector<SAnimWindow> *pawindow) const
{
    if (!m_pAnimSet)
        return;
    pawindow->insert(pawindow->end(), m_pAnimSet->m_awindowActive.begin(), m_pAnimSet->m_awindowActive.end());
}

bool CSo::GetModelParam(int32_t wink, uint64_t id) const
{
    if (!m_pAnimSet)
        return false;
    for (const SAnimWindow &window : m_pAnimSet->m_awindowActive) {
        if (window.wink == wink && (id == ~0ull || window.id == id))
            return true;
    }
    return false;
}

int CSo::GetModelBoneIndex(uint64_t hashBone) const
{
    return PSkeleton() ? GetBoneIndex(hashBone) : -1;
}
