#include "ne/object/so.h"
#include "ne/render/globset.h"

#include <algorithm>
#include <cmath>

// The pose instance's element ranges that breaks show and hide; the model's globs stand for them.

namespace {

void SetPoseRangeShown(CSo *pso, int32_t iFirst, int32_t iEnd, bool fShown)
{
    if (!pso->m_pModelInstance || iFirst >= iEnd)
        return;
    pso->m_pModelInstance->SetGlobsHidden(iFirst, iEnd, !fShown);
    pso->m_pModelInstance->Refresh();
    pso->RefreshDrawHooks();
}

} // namespace

void CSo::PlayPoseRange(int32_t iFirst, int32_t iEnd)
{
    SetPoseRangeShown(this, iFirst, iEnd, true);
}

void CSo::StopPoseRange(int32_t iFirst, int32_t iEnd)
{
    SetPoseRangeShown(this, iFirst, iEnd, false);
}

void CSo::SetPoseLodFromDistance(float fl)
{
    if (m_pModelInstance)
        m_pModelInstance->m_flPoseLevel = std::clamp(fl, 0.0f, 1.0f);
}

bool CSo::FHasAttachmentKind(uint64_t kind) const
{
    return std::any_of(m_aryattachment.begin(), m_aryattachment.end(),
                       [kind](const SSoAttachment &att) { return att.kind == kind; });
}
