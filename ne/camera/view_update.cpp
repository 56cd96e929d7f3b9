#include "ne/camera/view.h"
#include "ne/math/scalar.h"

#include <algorithm>

namespace {

// The previous frame's view-projection taking points relative to the current render origin:
// the fourth row absorbs the move d of the origin.
SXform Rebased(const SXform &mpVp, const SVec4 &d)
{
    SXform mp = mpVp;
    const SVec4 &r0 = mpVp.row[0], &r1 = mpVp.row[1], &r2 = mpVp.row[2], &r3 = mpVp.row[3];
    mp.row[3] = {d.x * r0.x + d.y * r1.x + d.z * r2.x + r3.x, d.x * r0.y + d.y * r1.y + d.z * r2.y + r3.y,
                 d.x * r0.z + d.y * r1.z + d.z * r2.z + r3.z, d.x * r0.w + d.y * r1.w + d.z * r2.w + r3.w};
    return mp;
}

SVec4 Diff(const SVec4 &a, const SVec4 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

} // namespace

void CView::SavePreviousViewProjection()
{
    std::copy(m_avecVpSaved, m_avecVpSaved + 5, m_avecVpSavedOld);
    for (int i = 0; i < 4; ++i)
        m_avecVpSaved[i] = m_mpVp.row[i];
    m_avecVpSaved[4] = m_posRenderOrigin;
}

void CView::SavePreviousFrame()
{
    m_xformRenderPrev = m_xformRender;
    m_xformWorldPrev = m_xformWorld;
    m_mpVpPrev = m_mpVp;
    m_mpVpUnjitteredPrev = m_mpVpUnjittered;
    m_posRenderOriginPrev = m_posRenderOrigin;
    m_fovPrev = m_fov;
}

void CView::UpdateCamera()
{
    if (m_levelReset == 0) {
        m_velRender = Diff(m_xformRender.row[3], m_xformRenderPrev.row[3]);
        m_vel = Diff(m_xformWorld.row[3], m_xformWorldPrev.row[3]);
        SVec4 ang, angPrev;
        SXform::EulerFromXform(ang, m_xformWorld);
        SXform::EulerFromXform(angPrev, m_xformWorldPrev);
        m_dangView = {WrapAngle(ang.x - angPrev.x), WrapAngle(ang.y - angPrev.y),
                      WrapAngle(ang.z - angPrev.z), 0.0f};
        m_dposRenderOrigin = Diff(m_posRenderOrigin, m_posRenderOriginPrev);
        m_dFov = m_fov - m_fovPrev;
        const SVec4 &d = m_dposRenderOrigin;
        m_mpVpPrevRebased = Rebased(m_mpVpPrev, d);

        // The unjittered matrices: the same camera with the full projection window.
        float aflWindowSaved[4];
        std::copy(m_aflWindowProj, m_aflWindowProj + 4, aflWindowSaved);
        const float aflFull[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        std::copy(aflFull, aflFull + 4, m_aflWindowProj);
        UpdateProjection();
        UpdateViewProjection();
        m_mpWorldToClipUnjittered = m_mpWorldToClip;
        m_mpVpUnjittered = m_mpVp;

        const SXform mpUnjitteredPrevRebased = Rebased(m_mpVpUnjitteredPrev, d);
        SXform::Multiply(m_mpVpUnjitteredPrevRebased, mpUnjitteredPrevRebased, WindowMatrix(aflWindowSaved));
        SXform::Multiply(m_mpReproject, m_mpVpInverse, mpUnjitteredPrevRebased);

        std::copy(aflWindowSaved, aflWindowSaved + 4, m_aflWindowProj);
        UpdateProjection();
        UpdateViewProjection();
    } else {
        m_velRender = g_vecZero;
        m_vel = g_vecZero;
        m_dangView = g_vecZero;
        m_dFov = 0.0f;
        m_dposRenderOrigin = g_vecZero;
        m_mpReproject = g_xformIdentity;
        m_mpVpPrevRebased = m_mpVp;
        m_mpVpUnjitteredPrevRebased = m_mpVp;
        m_mpVpUnjittered = m_mpVp;
        m_mpWorldToClipUnjittered = m_mpWorldToClip;
        // A reset frame is its own previous frame.
        SavePreviousFrame();
    }

    // Texture-space form of the reprojection: T (texture to clip) x R x S (clip to texture),
    // keeping the x, y and w columns as rows.
    constexpr SXform mpTexToClip = {{
        {2.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, -2.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {-1.0f, 1.0f, 0.0f, 1.0f},
    }};
    constexpr SXform mpClipToTex = {{
        {0.5f, 0.0f, 0.0f, 0.0f},
        {0.0f, -0.5f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.5f, 0.0f, 1.0f},
    }};
    SXform mpTR, mp;
    SXform::Multiply(mpTR, mpTexToClip, m_mpReproject);
    SXform::Multiply(mp, mpTR, mpClipToTex);
    m_mpScreenReproject[0] = {mp.row[0].x, mp.row[1].x, mp.row[2].x, mp.row[3].x};
    m_mpScreenReproject[1] = {mp.row[0].y, mp.row[1].y, mp.row[2].y, mp.row[3].y};
    m_mpScreenReproject[2] = {mp.row[0].w, mp.row[1].w, mp.row[2].w, mp.row[3].w};
}
