#include "ne/camera/view.h"
#include "ne/math/plane.h"

#include <algorithm>
#include <cmath>

namespace {

SVec4 Normalized(const SVec4 &v)
{
    const float len = std::sqrt(Dot3(v, v));
    if (len <= 0.0f)
        return g_vecZero;
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

SVec4 PlaneThrough(const SVec4 &normal, const SVec4 &pos)
{
    return {normal.x, normal.y, normal.z, Dot3(normal, pos)};
}

float Distance(const SVec4 &a, const SVec4 &b)
{
    const SVec4 d = {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    return std::sqrt(Dot3(d, d));
}

} // namespace

void CView::RebuildFrustumPlanes(const float aflWindow[4])
{
    const float x0 = aflWindow[0], y0 = aflWindow[1], x1 = aflWindow[2], y1 = aflWindow[3];
    // Clip-space half-spaces h with dot(clip, h) >= 0, in plane order.
    const SVec4 ahalf[IPLANE_Max] = {
        {1.0f, 0.0f, 0.0f, -x0}, {-1.0f, 0.0f, 0.0f, x1},   {0.0f, 1.0f, 0.0f, -y0},
        {0.0f, -1.0f, 0.0f, y1}, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
    };
    for (int i = 0; i < IPLANE_Max; ++i) {
        const SVec4 &h = ahalf[i];
        float g[4];
        for (int r = 0; r < 4; ++r) {
            const SVec4 &row = m_mpVp.row[r];
            g[r] = row.x * h.x + row.y * h.y + row.z * h.z + row.w * h.w;
        }
        const float len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        if (len <= 0.0f) {
            m_aplaneFrustum[i] = g_vecZero;
            continue;
        }
        const SVec4 normal = {g[0] / len, g[1] / len, g[2] / len, 0.0f};
        m_aplaneFrustum[i] = {normal.x, normal.y, normal.z, Dot3(normal, m_posRenderOrigin) - g[3] / len};
    }
    m_fPlanesMirrored = m_fMirrored;
}

void CView::GetFrustumPlanes(int cplane, SVec4 *aplane, float distNear, float distFar) const
{
    const SXform &x = m_xformRenderCopy;
    const SVec4 &f = x.row[0], &l = x.row[1], &u = x.row[2], &p = x.row[3];
    const float *w = m_aflWindowCull;
    auto along = [&](const SVec4 &axis, float s) {
        return SVec4{f.x + s * axis.x, f.y + s * axis.y, f.z + s * axis.z, 0.0f};
    };
    // Each side plane holds the camera and one edge direction; its normal points inward.
    const SVec4 dirLeft = along(l, -w[0] * m_sProjH);
    const SVec4 dirRight = along(l, -w[2] * m_sProjH);
    const SVec4 dirBottom = along(u, w[1] * m_sProjV);
    const SVec4 dirTop = along(u, w[3] * m_sProjV);
    aplane[IPLANE_Left] = PlaneThrough(Normalized(Cross(dirLeft, u)), p);
    aplane[IPLANE_Right] = PlaneThrough(Normalized(Cross(u, dirRight)), p);
    aplane[IPLANE_Bottom] = PlaneThrough(Normalized(Cross(dirBottom, l)), p);
    aplane[IPLANE_Top] = PlaneThrough(Normalized(Cross(l, dirTop)), p);
    if (cplane >= 5) {
        const SVec4 posNear = {p.x + distNear * f.x, p.y + distNear * f.y, p.z + distNear * f.z, 1.0f};
        aplane[IPLANE_Near] = PlaneThrough(f, posNear);
    }
    if (cplane >= 6) {
        const SVec4 fNeg = {-f.x, -f.y, -f.z, 0.0f};
        const SVec4 posFar = {p.x + distFar * f.x, p.y + distFar * f.y, p.z + distFar * f.z, 1.0f};
        aplane[IPLANE_Far] = PlaneThrough(fNeg, posFar);
    }
}

bool CView::FPointsInFrustum(const SVec4 *apos, int cpos, float margin, int planesk) const
{
    const int cplane = CplaneOf(planesk);
    for (int i = 0; i < cplane; ++i) {
        const SVec4 &plane = m_aplaneFrustum[i];
        int cOutside = 0;
        for (int j = 0; j < cpos; ++j)
            cOutside += Dot3(plane, apos[j]) - plane.w + margin < 0.0f;
        if (cpos > 0 && cOutside == cpos)
            return false;
    }
    return true;
}

SVec4 CView::DistanceToFrustum(const SVec4 &posCenter, float radius, int planesk) const
{
    const int cplane = CplaneOf(planesk);
    float as[IPLANE_Max];
    bool afMarked[IPLANE_Max] = {};
    float sMin = 3.4e38f;
    for (int i = 0; i < cplane; ++i) {
        const SVec4 &plane = m_aplaneFrustum[i];
        as[i] = Dot3(plane, posCenter) - plane.w + radius;
        sMin = std::min(sMin, as[i]);
        afMarked[i] = as[i] < 0.0f;
    }
    if (cplane == 0)
        sMin = 0.0f;
    // Beyond a side pair and the near plane at once, only the worse side of the pair counts.
    auto keepWorse = [&](int i, int j) {
        if (cplane > IPLANE_Near && afMarked[i] && afMarked[j] && afMarked[IPLANE_Near]) {
            if (as[i] < as[j])
                afMarked[j] = false;
            else
                afMarked[i] = false;
        }
    };
    keepWorse(IPLANE_Left, IPLANE_Right);
    keepWorse(IPLANE_Bottom, IPLANE_Top);
    int aiMarked[IPLANE_Max];
    int cMarked = 0;
    for (int i = 0; i < cplane; ++i)
        if (afMarked[i])
            aiMarked[cMarked++] = i;
    float dist = -sMin;
    if (cMarked == 2) {
        SVec4 pos, dir;
        if (FIntersectTwoPlanes(m_aplaneFrustum[aiMarked[0]], m_aplaneFrustum[aiMarked[1]], pos, dir)) {
            const SVec4 d = {posCenter.x - pos.x, posCenter.y - pos.y, posCenter.z - pos.z, 0.0f};
            const float t = Dot3(d, dir);
            const SVec4 posLine = {pos.x + t * dir.x, pos.y + t * dir.y, pos.z + t * dir.z, 1.0f};
            dist = Distance(posCenter, posLine);
        }
    } else if (cMarked == 3) {
        SVec4 pos;
        if (FIntersectThreePlanes(m_aplaneFrustum[aiMarked[0]], m_aplaneFrustum[aiMarked[1]],
                                  m_aplaneFrustum[aiMarked[2]], pos))
            dist = Distance(posCenter, pos);
    }
    return {dist, dist, dist, dist};
}
