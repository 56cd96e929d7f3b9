#include "ne/camera/cm.h"
#include "ne/camera/photomode.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/core/identity.h"
#include "ne/core/ptrset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kflFocusDepthSpanMin = 0.001f;
constexpr float kflFocusRadiusSqMin = 1.1754944e-38f;

CLo *PLoOf(CBasic *pobj)
{
    return static_cast<CLo *>(pobj);
}

SVec4 ClipOf(const SXform &mp, const SVec4 &pos)
{
    return SXform::TransformPoint({pos.x, pos.y, pos.z, 1.0f}, mp);
}

} // namespace

void CView::SetFocusOverride(int32_t user, CLo *plo)
{
    m_fFocusOverride = 1;
    m_userFocusOverride = user;
    SetTrackedRef(&m_ploFocusOverride, plo);
    m_genFocusRoster = -1;
}

void CView::ClearFocusOverride()
{
    m_fFocusOverride = 0;
    m_userFocusOverride = -1;
    SetTrackedRef(&m_ploFocusOverride, nullptr);
    m_genFocusRoster = -1;
}

void CView::SetFocusObject(CLo *plo)
{
    SetTrackedRef(&m_ploFocusCoop, plo);
}

CLo *CView::PFocusObject() const
{
    return PLoOf(m_ploFocusCoop ? m_ploFocusCoop : m_ploFocus);
}

void CView::UpdateFocusTarget()
{
    const CIdTable &users = g_gametextlanguage.m_idtable;
    if (users.m_cChange != m_genFocusRoster && !FDestroying()) {
        int32_t user;
        CBasic *pobj;
        if (m_fFocusOverride) {
            user = m_userFocusOverride;
            pobj = m_ploFocusOverride;
            if (!pobj)
                pobj = users.PFind(user);
        } else {
            user = users.m_aryId.C() > 0 ? users.m_aryId[0] : -1;
            pobj = user == -1 ? nullptr : users.PFind(user);
        }
        m_genFocusRoster = users.m_cChange;
        m_userFocus = user;
        if (pobj != m_ploFocus) {
            SetTrackedRef(&m_ploFocus, pobj);
            m_fFocusChanged = 1;
        }
    }
    if (!m_fFocusChanged)
        return;
    m_fFocusChanged = 0;
    // The old focus camera belongs to its character; it only stops driving this view.
    if (m_pcmFocus)
        static_cast<CCm *>(m_pcmFocus)->DetachFromView();
    CCm *pcm = PCameraOfObject(PFocusObject());
    SetTrackedRef(&m_pcmFocus, pcm);
    if (!pcm)
        return;
    pcm->AttachToView(this);
    RequestReset(1, g_vecZero);
}

void CView::UpdateFocusCircle()
{
    if (PPhotoMode()->FIsActive() || g_worldmgr.m_fCinematicPlaying || g_viewtunables.m_fFocusOff) {
        m_focusFalloffA = 0.0f;
        m_focusFalloffB = 0.0f;
        m_circleFocus = {};
        m_distFocus = 0.0f;
        return;
    }
    // Without a focus inside the side planes: depth 0, near edge -1, screen radius 1.
    float c = 0.0f, b = -1.0f, s = 1.0f;
    float sxCircle = 0.0f, syCircle = 0.0f, xN = 0.0f, yN = 0.0f;
    if (CXo *pxo = PXo(PFocusObject())) {
        const SVec4 pos = pxo->GetPosWorld();
        const SVec4 &fwd = m_xformRender.row[0];
        const SVec4 d = {pos.x - m_posRenderOrigin.x, pos.y - m_posRenderOrigin.y,
                         pos.z - m_posRenderOrigin.z, 0};
        const float k1 = g_viewtunables.m_rFocusRadiusLevel, k2 = g_viewtunables.m_rFocusRadiusVertical;
        const float t =
            (fwd.z * fwd.z * (k2 - k1) + k1) * (d.x * fwd.x + d.y * fwd.y + d.z * fwd.z) * m_sProjV;
        if (FSphereInFrustum(pos, t, PLANESK_Sides)) {
            const SVec4 clip = ClipOf(m_mpWorldToClip, pos);
            const SVec4 &up = m_xformRender.row[2];
            const SVec4 clipUp =
                ClipOf(m_mpWorldToClip, {pos.x + t * up.x, pos.y + t * up.y, pos.z + t * up.z, 1});
            c = clip.w;
            xN = clip.x / clip.w;
            yN = clip.y / clip.w;
            b = std::max(c - t, m_distNear);
            const float dx = (clipUp.x / clipUp.w - xN) * m_aspect;
            const float dy = clipUp.y / clipUp.w - yN;
            const float sq = dx * dx + dy * dy;
            s = sq < kflFocusRadiusSqMin ? 0.0f : std::sqrt(sq);
            // A focus of no size on screen gives no circle rather than an infinite one.
            if (s > 0.0f) {
                sxCircle = m_aspect * c / s;
                syCircle = c / s;
            }
        }
    }
    m_focusFalloffA = -s / std::max(c * c - b * b, kflFocusDepthSpanMin);
    m_focusFalloffB = s - b * b * m_focusFalloffA;
    m_circleFocus = {sxCircle, syCircle, -sxCircle * xN, -syCircle * yN};
    m_distFocus = c > m_distNear ? c : 0.0f;
}
