#include "ne/environ/fillvolume.h"

#include "ne/camera/view.h"
#include "ne/core/ptrset.h"
#include "ne/environ/fill.h"
#include "ne/math/xform.h"
#include "ne/reflect/classfactory.h"
#include "ne/ui/salesregion.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

extern const uint32_t g_cbCFillVolume = sizeof(CFillVolume);

void *PvCreateCFillVolume(void *pvArena)
{
    return PvCreateBasic<CFillVolume>(pvArena);
}

void DestroyCFillVolume(void *pv)
{
    DeleteVirtualObject(pv);
}

CFillVolume::~CFillVolume()
{
    if (m_fListed)
        g_filllists.volumes.Unlink(this);
    SetTrackedRef(&m_pbasicFill, nullptr);
}

void CFillVolume::OnAdd()
{
    CVolume::OnAdd();
    if (!m_fListed) {
        g_filllists.volumes.Append(this);
        m_fListed = true;
    }
}

void CFillVolume::OnRemove()
{
    if (m_fListed) {
        g_filllists.volumes.Unlink(this);
        m_fListed = false;
    }
    if (CFill *pfill = PFill())
        pfill->Deactivate();
    CVolume::OnRemove();
}

void CFillVolume::SetFill(CFill *pfill)
{
    SetTrackedRef(&m_pbasicFill, pfill);
}

CFill *CFillVolume::PFill() const
{
    return static_cast<CFill *>(m_pbasicFill);
}

void UpdateFillVolumes()
{
    const CView *pview = g_worldmgr.m_pviewFirst;
    {
        SWalkList<CFillVolume>::CWalk walk(g_filllists.volumes);
        while (CFillVolume *pvolume = walk.PNext()) {
            CFill *pfill = pvolume->PFill();
            if (!pfill || !pview)
                continue;
            const SVec4 &vecForward = pview->m_xformWorld.row[0];
            const SVec4 pos = WithW(
                pview->m_xformWorld.row[3] + WithW(vecForward, 0.0f) * pvolume->CAMERA_FORWARD_OFFSET, 1.0f);
            const float dist = pvolume->ProjectPoint(pos).x;
            // A fade distance of 0 or less gives the whole weight inside.
            const float fadeDistance = pvolume->FADE_DISTANCE;
            const float e = fadeDistance > 0.0f ? std::clamp(std::max(-dist, 0.0f) / fadeDistance, 0.0f, 1.0f)
                                                : (dist < 0.0f ? 1.0f : 0.0f);
            if (e > 0.0f) {
                if (!pfill->FIsActive())
                    pfill->Activate();
                pfill->m_wPeak = e;
            } else {
                pfill->Deactivate();
            }
        }
    }

    SWalkList<CFill>::CWalk walk(g_filllists.fills);
    while (CFill *pfill = walk.PNext()) {
        const int32_t tick = pfill->TickNow();
        if (!pfill->m_fHolding && tick >= pfill->m_tickFadeOutEnd) {
            pfill->Deactivate();
            continue;
        }
        const float w = FRunningRegionInSet(pfill->REGIONS_SUPPRESSED) ? 0.0f : pfill->WeightAt(tick);
        pfill->m_block.SetWeight(w);
    }
}
