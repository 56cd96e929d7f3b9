// Turning the shapes a shockwave reaches into surface samples, and testing the samples against
// the shapes between them and the blast.

#include "ne/core/allocstack.h"
#include "ne/core/random.h"
#include "ne/math/bounds.h"
#include "ne/math/bspclip.h"
#include "ne/math/bsptree.h"
#include "ne/math/closest.h"
#include "ne/math/plane.h"
#include "ne/math/scalar.h"
#include "ne/math/segment.h"
#include "ne/math/sphere.h"
#include "ne/object/so.h"
#include "ne/phys/physshape.h"
#include "ne/phys/shockwavemgr.h"
#include "ne/phys/surfacefeature.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t kkeyNone = ~0ull;
// A blast inside a sphere or an ellipsoid starts this far beyond its surface along each axis.
constexpr float kduInsideUnitSphere = 0.1f;
// A blast inside a mesh starts this far in front of the nearest faces found within this reach.
constexpr float kdistOutOfWall = 25.0f;
constexpr float kradiusEmbeddedSearch = 100.0f;
constexpr int kcFeatureMax = 3;
// Body materials up to this one never block a blast.
constexpr int32_t kmaterialNeverBlocks = 3;
// The first sample of every shape uses this index of the low-discrepancy sequence.
constexpr int kiSampleFirst = 23;
constexpr float kflSolidAngleMax = 3.1415f;

// The unit icosahedron that stands in for the surface of spheres and ellipsoids.
constexpr SVec4 s_avertIcosa[12] = {
    {0, 0, 1, 1},
    {0.89f, 0, 0.45f, 1},
    {0.28f, 0.85f, 0.45f, 1},
    {-0.72f, 0.53f, 0.45f, 1},
    {-0.72f, -0.53f, 0.45f, 1},
    {0.28f, -0.85f, 0.45f, 1},
    {0.72f, -0.53f, -0.45f, 1},
    {0.72f, 0.53f, -0.45f, 1},
    {-0.28f, 0.85f, -0.45f, 1},
    {-0.89f, 0, -0.45f, 1},
    {-0.28f, -0.85f, -0.45f, 1},
    {0, 0, -1, 1},
};
constexpr uint8_t s_aiFaceIcosa[20][3] = {
    {0, 1, 2}, {0, 2, 3},  {0, 3, 4},  {0, 4, 5},   {0, 5, 1},   {1, 6, 7},  {2, 7, 8},
    {3, 8, 9}, {4, 9, 10}, {5, 10, 6}, {7, 2, 1},   {8, 3, 2},   {9, 4, 3},  {10, 5, 4},
    {6, 1, 5}, {11, 8, 7}, {11, 9, 8}, {11, 10, 9}, {11, 6, 10}, {11, 7, 6},
};

struct SCandidate
{
    const SPhysShape *pshape;
    CSo *psoOwner;
    CSo *psoController;
    int envelopek; // BSPREGIONK_Solid (inside) or BSPREGIONK_Straddle
};

struct STriangle
{
    float solidAngleTotal; // including this triangle
    SVec4 acorner[3];      // world
};

SVec4 Point(const SVec4 &p)
{
    return WithW(p, 1.0f);
}

// Prepends a polygon with the given corners to the list.
void PushPolygon(SClipPolygon *&plist, const SVec4 *apos, int cVert, int32_t id)
{
    SClipPolygon *ppoly = CBspPolygonClipper::PNewPolygon(cVert);
    SClipVertex *avert = ppoly->AVert();
    for (int i = 0; i < cVert; ++i) {
        avert[i].pos = apos[i];
        avert[i].id = id;
    }
    ppoly->ppolyNext = plist;
    plist = ppoly;
}

// The faces of a sphere or ellipsoid that look toward the blast, in the envelope's space; the
// effective centre (world) in *pcentre.
SClipPolygon *PFacesOfRound(const SPhysShape &shape, const SXform &matWorld, const SXform &matEnvInverse,
                            const SVec4 &c, SVec4 *pcentre)
{
    SXform frame, frameInverse;
    shape.pdata->GetLocalMatrix(matWorld, frame);
    SXform::Inverse(frameInverse, frame);
    const SVec4 l = WithW(SXform::TransformPoint(c, frameInverse), 0.0f);
    SVec4 centre = c;
    if (LengthSq(l) <= 1.0f) {
        const SVec4 n = LengthSq(l) <= g_flNormalizeMinSq ? g_vecZAxis : Normalize(l);
        centre = Point(SXform::TransformPoint(Point(n + VecSplat(kduInsideUnitSphere)), frame));
    }
    *pcentre = centre;
    SVec4 at[12];
    for (int i = 0; i < 12; ++i)
        at[i] = Point(SXform::TransformPoint(SXform::TransformPoint(s_avertIcosa[i], frame), matEnvInverse));
    const SVec4 w = Point(SXform::TransformPoint(centre, matEnvInverse));
    SClipPolygon *plist = nullptr;
    for (const auto &face : s_aiFaceIcosa) {
        const SVec4 apos[3] = {at[face[0]], at[face[1]], at[face[2]]};
        if (Dot3(Cross(apos[1] - apos[0], apos[2] - apos[0]), w - apos[0]) >= 0.0f)
            PushPolygon(plist, apos, 3, -1);
    }
    return plist;
}

// The faces of a mesh that look toward the blast, in the envelope's space, each corner carrying
// its face index; the effective centre (world) in *pcentre.
SClipPolygon *PFacesOfMesh(const SPhysShape &shape, const SXform &matWorld, const SXform &matEnvInverse,
                           const SVec4 &c, SVec4 *pcentre)
{
    const SPhysShapeData &data = *shape.pdata;
    SXform matInverse;
    SXform::Inverse(matInverse, matWorld);
    const SPhysBspTree tree = data.BspTree();
    SVec4 centre = c;
    if (tree.iRoot >= 0 && tree.PFindSolidForPoint(Point(SXform::TransformPoint(c, matInverse)))) {
        SSurfaceFeature afeature[kcFeatureMax];
        const int cFeature = FindEmbeddedSphereSurface(
            data, tree, matWorld, SSphere(WithW(c, kradiusEmbeddedSearch)), kcFeatureMax, afeature);
        if (cFeature > 0) {
            SVec4 aplane[kcFeatureMax];
            for (int i = 0; i < cFeature; ++i)
                aplane[i] = WithW(afeature[i].plane, afeature[i].plane.w + kdistOutOfWall);
            ProjectOntoSpan(centre, c, cFeature, aplane);
            centre = Point(centre);
        }
    }
    *pcentre = centre;
    // A face looks toward the centre in the shape's own space exactly when it does in any space
    // the shape is carried to.
    const SVec4 centreLocal = Point(SXform::TransformPoint(centre, matInverse));
    SXform matToEnv;
    SXform::Multiply(matToEnv, matWorld, matEnvInverse);
    SClipPolygon *plist = nullptr;
    for (int iFace = 0; iFace < data.cFace; ++iFace) {
        const SVec4 &plane = data.aplaneFace[iFace];
        if (Dot3(plane, centreLocal) - plane.w < 0.0f)
            continue;
        int iFirst, iEnd;
        data.LoopRange(iFace, iFirst, iEnd);
        // The face's last loop record closes it: one corner fewer than records.
        const int cVert = iEnd - iFirst - 1;
        if (cVert < 1)
            continue;
        SClipPolygon *ppoly = CBspPolygonClipper::PNewPolygon(cVert);
        SClipVertex *avert = ppoly->AVert();
        for (int k = 0; k < cVert; ++k) {
            const int iVert = data.aloop[iFirst + k].iVert;
            avert[k].pos = iVert < data.cVert ? Point(SXform::TransformPoint(data.Vertex(iVert), matToEnv))
                                              : g_vecOrigin;
            avert[k].id = iFace;
        }
        ppoly->ppolyNext = plist;
        plist = ppoly;
    }
    return plist;
}

} // namespace

void CShockwaveManager::SetHitWeights(std::vector<SShockwaveHit> &ahit, size_t iStart)
{
    if (iStart >= ahit.size())
        return;
    const float weight = 1.0f / float(ahit.size() - iStart);
    for (size_t i = iStart; i < ahit.size(); ++i)
        ahit[i].weight = weight;
}

void CShockwaveManager::SampleSurfaces(const SShockwave &shock,
                                       const std::vector<const SPhysShape *> &apshape,
                                       std::vector<SShockwaveHit> &ahit) const
{
    const SVec4 c = shock.centre;
    const float r = shock.params.radius;
    const SXform &matEnv = shock.matSource;
    SXform matEnvInverse;
    SXform::Inverse(matEnvInverse, matEnv);
    SPhysBspTree treeEnvelope;
    if (shock.penvelope)
        treeEnvelope = shock.penvelope->BspTree();

    std::vector<SCandidate> acand;
    for (const SPhysShape *pshape : apshape) {
        if (pshape->pdata->key == kkeyNone)
            continue;
        int envelopek = BSPREGIONK_Solid;
        if (shock.penvelope) {
            SSphere sphere;
            pshape->GetWorldSphere(sphere);
            envelopek = SPhysBspTree::ClassifySphere(treeEnvelope, matEnv, sphere, nullptr);
            if (envelopek == BSPREGIONK_Empty)
                continue;
        }
        CSo *psoOwner = pshape->pset ? pshape->pset->m_psoOwner : nullptr;
        acand.push_back({pshape, psoOwner, psoOwner ? psoOwner->PAttachedController() : nullptr, envelopek});
    }
    std::stable_sort(acand.begin(), acand.end(), [](const SCandidate &a, const SCandidate &b) {
        return a.psoController < b.psoController;
    });

    std::vector<STriangle> atri;
    size_t iHitStart = ahit.size();
    for (size_t iCand = 0; iCand < acand.size(); ++iCand) {
        const SCandidate &cand = acand[iCand];
        if (iCand > 0 && cand.psoController != acand[iCand - 1].psoController) {
            SetHitWeights(ahit, iHitStart);
            iHitStart = ahit.size();
        }
        const SPhysShape &shape = *cand.pshape;
        SXform matWorld;
        shape.GetWorldMatrix(matWorld);
        CAllocStackFrame frame;
        SVec4 centre;
        const physshapek kind = shape.pdata->Kind();
        SClipPolygon *plist = kind == PHYSSHAPEK_Sphere || kind == PHYSSHAPEK_Ellipsoid
                                  ? PFacesOfRound(shape, matWorld, matEnvInverse, c, &centre)
                                  : PFacesOfMesh(shape, matWorld, matEnvInverse, c, &centre);
        if (!plist)
            continue;
        if (shock.params.fClipToEnvelope && cand.envelopek == BSPREGIONK_Straddle) {
            CBspPolygonClipper clipper(&treeEnvelope);
            SClipPolygon *plistInside = nullptr;
            clipper.Clip(plist, plistInside);
            plist = plistInside;
        }

        atri.clear();
        float total = 0.0f;
        const SSphere sphereBlast(WithW(c, r));
        for (const SClipPolygon *ppoly = plist; ppoly; ppoly = ppoly->ppolyNext) {
            const SClipVertex *avert = ppoly->AVert();
            for (int k = 2; k < ppoly->cVert; ++k) {
                const SVec4 a = Point(SXform::TransformPoint(Point(avert[0].pos), matEnv));
                const SVec4 b = Point(SXform::TransformPoint(Point(avert[k - 1].pos), matEnv));
                const SVec4 d = Point(SXform::TransformPoint(Point(avert[k].pos), matEnv));
                if (!FSphereIntersectsTriangle(sphereBlast, a, b, d))
                    continue;
                total += SolidAngleTriangle(WithW(a - centre, 0.0f), WithW(b - centre, 0.0f),
                                            WithW(d - centre, 0.0f));
                atri.push_back({total, {a, b, d}});
            }
        }
        if (atri.empty())
            continue;

        const float t = std::clamp(total, 0.0f, kflSolidAngleMax);
        const int cSample = int(1.0f + 2.0f * t - 0.3f * t * t);
        for (int i = 0; i < cSample; ++i) {
            const SVec4 halton = RadicalInverseTriple(i + kiSampleFirst);
            float u = halton.y;
            float v = halton.z;
            const STriangle *ptri = &atri.back();
            for (const STriangle &tri : atri) {
                if (tri.solidAngleTotal > halton.x * total) {
                    ptri = &tri;
                    break;
                }
            }
            if (u + v > 1.0f) {
                u = 1.0f - u;
                v = 1.0f - v;
            }
            const float alpha = 0.1f + 0.8f * u;
            const float beta = 0.1f + 0.8f * v;
            SVec4 pos = Point(ptri->acorner[0] * alpha + ptri->acorner[1] * beta +
                              ptri->acorner[2] * (1.0f - alpha - beta));
            if (LengthSq(WithW(pos - c, 0.0f)) > r * r) {
                // Pulled inside the sphere along the line from the triangle's point nearest the blast.
                const SVec4 q = Point(
                    ClosestPointOnTriangle(c, ptri->acorner[0], ptri->acorner[1], ptri->acorner[2], nullptr));
                float au[2] = {0.0f, 0.0f};
                SegmentSphereIntersect(q, pos, sphereBlast, au);
                pos = Point(q + WithW(pos - q, 0.0f) * RandFloatRange(au[0], au[1]));
            }
            ahit.push_back({centre, pos, pos, cand.psoController, cand.psoOwner, cand.pshape, 0.0f});
        }
    }
    SetHitWeights(ahit, iHitStart);
}

void CShockwaveManager::OccludeHits(const SShockwave &, const std::vector<const SPhysShape *> &apshape,
                                    std::vector<SShockwaveHit> &ahit) const
{
    for (const SPhysShape *pshape : apshape) {
        CSo *psoOwner = pshape->pset ? pshape->pset->m_psoOwner : nullptr;
        CSo *psoController = psoOwner ? psoOwner->PAttachedController() : nullptr;
        const int32_t material = psoController ? psoController->GetBodyMaterial() : 0;
        if (material <= kmaterialNeverBlocks)
            continue;
        size_t i = 0;
        while (i < ahit.size()) {
            SShockwaveHit &hit = ahit[i];
            float u = 2.0f;
            if (hit.pshape == pshape ||
                !pshape->CastSegmentFirst(hit.origin, hit.posSample, &u, nullptr, nullptr, nullptr)) {
                ++i;
                continue;
            }
            if (hit.psoController == psoController && pshape->pdata->key != kkeyNone) {
                hit.posAdjusted = Point(hit.origin + WithW(hit.posSample - hit.origin, 0.0f) * u);
                hit.pshape = pshape;
                hit.psoOwner = psoOwner;
                ++i;
                continue;
            }
            // Blocked: the last hit takes its place and is examined next.
            hit = ahit.back();
            ahit.pop_back();
        }
    }
}
