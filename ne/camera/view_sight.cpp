#include "ne/camera/view.h"
#include "ne/character/step.h"
#include "ne/math/bounds.h"
#include "ne/object/so.h"
#include "ne/phys/physset.h"
#include "ne/render/modelinstancelist.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kflSightRadiusMin = 0.0001f;
constexpr float kflObscureForwardZMax = 0.8f;
constexpr float kflObscureReach = 250.0f;

// The default outline: a rectangle 60 wide from 50 to 150 above the character.
constexpr SVec4 s_aposOutlineDefault[4] = {{0.0f, -30.0f, 50.0f, 1.0f},
                                           {0.0f, -30.0f, 150.0f, 1.0f},
                                           {0.0f, 30.0f, 150.0f, 1.0f},
                                           {0.0f, 30.0f, 50.0f, 1.0f}};

SVec4 Sub3(const SVec4 &a, const SVec4 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// Sight is blocked by anything but the ignored object, what hangs below it and characters.
struct SSightFilter
{
    const CLo *ploIgnore;
    static bool FAccept(void *pv, const CPhysSet *pphysset)
    {
        const CLo *plo = reinterpret_cast<const CLo *>(pphysset->m_psoOwner);
        const SSightFilter *pfilter = static_cast<const SSightFilter *>(pv);
        if (!plo)
            return true;
        if (pfilter->ploIgnore && CLo::FIsSelfOrAncestor(plo, pfilter->ploIgnore))
            return false;
        return !FClassIdIsA(plo->ClassId(), kcidPo);
    }
};

// Even-odd crossing test of a point against a polygon on the screen.
bool FPointInPolygon(float x, float y, const SVec4 *apos, int cpos)
{
    bool fIn = false;
    for (int i = 0, j = cpos - 1; i < cpos; j = i++) {
        const SVec4 &a = apos[i], &b = apos[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            fIn = !fIn;
    }
    return fIn;
}

} // namespace

bool CView::FBoxInSidePlanes(const SVec4 &posMin, const SVec4 &posMax, const SXform &xform, int margin) const
{
    const SVec4 c = {(posMin.x + posMax.x) * 0.5f, (posMin.y + posMax.y) * 0.5f, (posMin.z + posMax.z) * 0.5f,
                     1.0f};
    const SVec4 h = {(posMax.x - posMin.x) * 0.5f, (posMax.y - posMin.y) * 0.5f, (posMax.z - posMin.z) * 0.5f,
                     0.0f};
    const SVec4 cw = SXform::TransformPoint(c, xform);
    SVec4 hw = {};
    for (int i = 0; i < 3; ++i) {
        const float hi = i == 0 ? h.x : i == 1 ? h.y : h.z;
        hw.x += std::fabs(xform.row[i].x) * hi;
        hw.y += std::fabs(xform.row[i].y) * hi;
        hw.z += std::fabs(xform.row[i].z) * hi;
    }
    SVec4 acorner[8];
    for (int i = 0; i < 8; ++i)
        acorner[i] = {cw.x + ((i & 1) ? hw.x : -hw.x), cw.y + ((i & 2) ? hw.y : -hw.y),
                      cw.z + ((i & 4) ? hw.z : -hw.z), 1.0f};
    if (!FBoxInFrustum(acorner, static_cast<float>(margin), PLANESK_Sides))
        return false;
    SAabb box;
    box.min = posMin;
    box.max = posMax;
    return Grid2DSampleBoxGlobal(box, xform);
}

bool CView::FIsSphereVisible(const SVec4 &posCenter, float radius, const CLo *ploIgnore) const
{
    if (!FSphereInFrustum(posCenter, radius, PLANESK_Sides))
        return false;
    const SVec4 &posCamera = m_xformWorldCopy.row[3];
    SRaySegment aseg[2];
    aseg[0] = {posCamera, posCenter};
    int cseg = 1;
    if (std::fabs(radius) >= kflSightRadiusMin) {
        SXform xformLook;
        SXform::FromLookAt(xformLook, Sub3(posCamera, posCenter), {0.0f, 0.0f, 1.0f, 0.0f});
        const SVec4 &up = xformLook.row[2];
        aseg[1] = {
            posCamera,
            {posCenter.x + radius * up.x, posCenter.y + radius * up.y, posCenter.z + radius * up.z, 1.0f}};
        cseg = 2;
    }
    SSightFilter filter = {ploIgnore};
    const SRaySetFilter setfilter = {SSightFilter::FAccept, &filter};
    float auHit[2];
    g_worldmgr.m_xp.CastRayBatch(cseg, aseg, &setfilter, auHit);
    for (int i = 0; i < cseg; ++i)
        if (auHit[i] > 1.0f)
            return true;
    return false;
}

bool CView::FIsPointObscuredBySteps(const SVec4 &pos, const CLo *const *aploStep, int cStep,
                                    const CLo *const *aploSkip, int cSkip, const SVec4 *aposOutline,
                                    int cOutline) const
{
    const SVec4 &fwd = m_xformWorld.row[0];
    if (fwd.z < -kflObscureForwardZMax || fwd.z > kflObscureForwardZMax)
        return false;
    const SVec4 &posCamera = m_xformWorld.row[3];
    std::vector<const CLo *> aplo;
    if (cStep > 0) {
        aplo.assign(aploStep, aploStep + cStep);
    } else {
        CAry<CLo *> aryplo;
        g_worldmgr.QueryObjectsByClass(0, kcidStep, nullptr, nullptr, &aryplo);
        const float dx = pos.x - posCamera.x, dy = pos.y - posCamera.y;
        const float r = 0.5f * std::sqrt(dx * dx + dy * dy) + kflObscureReach;
        const float xMid = (pos.x + posCamera.x) * 0.5f, yMid = (pos.y + posCamera.y) * 0.5f;
        for (CLo *plo : aryplo) {
            const CXo *pxo = PXo(plo);
            if (!pxo)
                continue;
            const SVec4 p = pxo->GetPosWorld();
            if (std::hypot(p.x - xMid, p.y - yMid) >= r)
                continue;
            bool fSkip = false;
            for (int i = 0; i < cSkip; ++i)
                fSkip = fSkip || aploSkip[i] == plo;
            if (!fSkip)
                aplo.push_back(plo);
        }
    }
    if (!aposOutline || cOutline <= 0) {
        aposOutline = s_aposOutlineDefault;
        cOutline = 4;
    }
    const SVec4 posScreen = ProjectToScreen(pos);
    const float lenFwd = std::sqrt(Dot3(fwd, fwd));
    const SVec4 fwdUnit = {fwd.x / lenFwd, fwd.y / lenFwd, fwd.z / lenFwd, 0.0f};
    std::vector<SVec4> aposPoly(static_cast<size_t>(cOutline));
    for (const CLo *plo : aplo) {
        const CXo *pxo = PXo(const_cast<CLo *>(plo));
        if (!pxo)
            continue;
        const SVec4 p = pxo->GetPosWorld();
        if (Dot3(fwdUnit, Sub3(p, posCamera)) < 0.0f || Dot3(fwdUnit, Sub3(p, pos)) > 0.0f)
            continue;
        SXform xformChar;
        SXform::FromLookAt(xformChar, Sub3(p, posCamera), {0.0f, 0.0f, 1.0f, 0.0f});
        xformChar.row[3] = {p.x, p.y, p.z, 1.0f};
        for (int i = 0; i < cOutline; ++i)
            aposPoly[size_t(i)] = ProjectToScreen(SXform::TransformPoint(aposOutline[i], xformChar));
        if (FPointInPolygon(posScreen.x, posScreen.y, aposPoly.data(), cOutline))
            return true;
    }
    return false;
}
