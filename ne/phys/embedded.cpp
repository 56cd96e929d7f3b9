#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/math/closest.h"
#include "ne/math/planetests.h"
#include "ne/phys/physshape.h"
#include "ne/phys/surfacefeature.h"

namespace {

// The first search radius, and the radius at which the search gives up.
constexpr float kflSearchStart = 100.0f;
constexpr float kflSearchLimit = 52000.0f;
// Distances within this count as on a plane for the solid walk.
constexpr float kflWalkTolerance = 1.0f;

// True when p (shape space) is solid with a margin: planes it lies on must have solid on their
// front side too.
bool FWalkEndsInSolid(const SPhysBspTree &tree, const SVec4 &p)
{
    int iNode = tree.iRoot;
    if (iNode < 0)
        return false;
    for (;;) {
        const SPhysBspNode &node = tree.anode[iNode];
        const SVec4 &plane = tree.aplane[node.iPlane];
        const float d = Dot3(plane, p) - plane.w;
        if (d > kflWalkTolerance) {
            if (node.iFront < 0)
                return false;
            iNode = node.iFront;
            continue;
        }
        if (d >= -kflWalkTolerance &&
            (node.iFront < 0 || !tree.PFindSolidForSphere(node.iFront, p, false, kflWalkTolerance)))
            return false;
        if (node.iBack < 0)
            return true;
        iNode = node.iBack;
    }
}

// The nearest feature so far: up to three planes (face indices).
struct SFeature
{
    int cPlane = 0;
    int aiPlane[3] = {-1, -1, -1};

    void Set(int c, int i0, int i1, int i2)
    {
        cPlane = c;
        aiPlane[0] = i0;
        aiPlane[1] = i1;
        aiPlane[2] = i2;
    }
};

struct SSearch
{
    const SPhysShapeData *pmesh;
    const SPhysBspTree *ptree;
    SXform m;
    SXform mInverse;
    SVec4 aRowIT[3];
    SVec4 centre; // world

    SVec4 WorldPlane(int iPlane) const { return TransformPlane(ptree->aplane[iPlane], aRowIT, m.row[3]); }
    bool FSolidAtWorld(const SVec4 &p) const
    {
        return FWalkEndsInSolid(*ptree, WithW(SXform::TransformPoint(p, mInverse), 1.0f));
    }
    // The edges of face iFace whose words carry the mark; the nearest outside point wins.
    void ExamineEdges(int iFace, float &best, SFeature &feature) const;
};

void SSearch::ExamineEdges(int iFace, float &best, SFeature &feature) const
{
    const SPhysShapeData &mesh = *pmesh;
    int iFirst, iEnd;
    mesh.LoopRange(iFace, iFirst, iEnd);
    const int cEdge = iEnd - iFirst - 1;
    for (int k = 0; k < cEdge; ++k) {
        const uint16_t w = mesh.aloop[iFirst + k + 1].wNeighbour;
        if (!(w & kfLoopMark) || w == kwLoopEnd)
            continue;
        const SVec4 a = WithW(SXform::TransformPoint(mesh.Vertex(mesh.aloop[iFirst + k].iVert), m), 1.0f);
        const SVec4 b = WithW(SXform::TransformPoint(mesh.Vertex(mesh.aloop[iFirst + k + 1].iVert), m), 1.0f);
        const float u = ClosestParamPointSegment(centre, a, b);
        const SVec4 q = WithW(VecLerp(a, b, u), 1.0f);
        const float dSq = LengthSq(centre - q);
        const float d = dSq < g_flSmallestNormal ? 0.0f : SqrtEst(dSq);
        if (!(d < best) || FSolidAtWorld(q))
            continue;
        const int iAcross = w & kmaskLoopFace;
        if (u > 0.0f && u < 1.0f) {
            feature.Set(2, iFace, iAcross, -1);
            best = d;
        } else if (u == 0.0f) {
            // The previous edge of the first edge is the last one.
            const uint16_t wPrev = mesh.aloop[iFirst + (k == 0 ? cEdge : k)].wNeighbour;
            if (wPrev & kfLoopMark) {
                feature.Set(3, iFace, iAcross, wPrev & kmaskLoopFace);
                best = d;
            }
        } else {
            // The next edge of the last edge is the first one.
            const uint16_t wNext = mesh.aloop[iFirst + (k + 1 == cEdge ? 1 : k + 2)].wNeighbour;
            if (!(wNext & kfLoopMark)) {
                feature.Set(3, iFace, iAcross, wNext & kmaskLoopFace);
                best = d;
            }
        }
    }
}

} // namespace

int FindEmbeddedSphereSurface(const SPhysShapeData &mesh, const SPhysBspTree &tree, const SXform &m,
                              const SSphere &sphere, int cMax, SSurfaceFeature *afeature)
{
    if (tree.iRoot < 0 || cMax <= 0)
        return 0;
    SSearch search;
    search.pmesh = &mesh;
    search.ptree = &tree;
    search.m = m;
    SXform::Inverse(search.mInverse, m);
    SXform::InverseTranspose3(search.aRowIT, m);
    search.centre = WithW(sphere, 1.0f);
    const SVec4 centreLocal = WithW(SXform::TransformPoint(search.centre, search.mInverse), 1.0f);

    float r = sphere.w > kflSearchStart ? sphere.w : kflSearchStart;
    if (!FWalkEndsInSolid(tree, centreLocal) || r >= kflSearchLimit)
        return 0;

    SFeature feature;
    for (;;) {
        CAllocStackFrame frame;
        SPhysBspTree treePruned;
        treePruned.anode = static_cast<SPhysBspNode *>(
            PvScratchAlloc(uint64_t(SPhysBspTree::s_cNodePruneMax) * sizeof(SPhysBspNode)));
        treePruned.cNodeCapacity = SPhysBspTree::s_cNodePruneMax;
        treePruned.fExternalBuffer = 1;
        const SSphere sphereSearch(search.centre.x, search.centre.y, search.centre.z, r);
        const int result = SPhysBspTree::PruneToSphere(tree, m, sphereSearch, treePruned, mesh.cPlane);
        if (result == BSPREGIONK_Straddle && treePruned.cNode > 2) {
            float best = r;
            for (int iNode = treePruned.cNode - 1; iNode >= 2; --iNode) {
                const int iPlane = treePruned.anode[iNode].iPlane;
                const SVec4 plane = search.WorldPlane(iPlane);
                const float depth = plane.w - Dot3(plane, search.centre);
                if (!(depth >= 0.0f && depth <= best))
                    continue;
                const SVec4 proj = WithW(search.centre + WithW(plane, 0.0f) * depth, 1.0f);
                if (!search.FSolidAtWorld(proj)) {
                    feature.Set(1, iPlane, -1, -1);
                    best = depth;
                }
                if (iPlane < mesh.cFace)
                    search.ExamineEdges(iPlane, best, feature);
            }
        }
        if (feature.cPlane > 0)
            break;
        r *= 2.0f;
        if (r >= kflSearchLimit)
            return 0;
    }

    const int cOut = feature.cPlane < cMax ? feature.cPlane : cMax;
    for (int i = 0; i < cOut; ++i) {
        const SVec4 plane = search.WorldPlane(feature.aiPlane[i]);
        SSurfaceFeature &out = afeature[i];
        out.pos = WithW(search.centre - WithW(plane, 0.0f) * sphere.w, 1.0f);
        out.plane = plane;
        out.code = kcodeEmbeddedSurface;
        out.aiFeature[0] = feature.aiPlane[i];
        out.aiFeature[1] = -1;
        out.aiFeature[2] = -1;
    }
    return cOut;
}
