#include "ne/math/bounds.h"
#include "ne/math/bsptree.h"
#include "ne/math/planetests.h"
#include "ne/math/xform.h"

namespace {

enum SIDEK
{
    SIDEK_Back,
    SIDEK_Front,
    SIDEK_Straddle,
};

// A sphere seen from world space, the tree's planes carried to world on the fly.
struct SSphereRegion
{
    SVec4 aRowIT[3];
    SVec4 translation;
    SSphere sphere;

    SIDEK Side(const SVec4 &planeLocal) const
    {
        const SVec4 plane = TransformPlane(planeLocal, aRowIT, translation);
        const float t = Dot3(plane, sphere) - plane.w;
        if (t > sphere.w)
            return SIDEK_Front;
        if (t < -sphere.w)
            return SIDEK_Back;
        return SIDEK_Straddle;
    }
};

// A point set in the tree's own space.
struct SPointRegion
{
    int cPoint;
    const SVec4 *aPoint;

    SIDEK Side(const SVec4 &plane) const
    {
        float dMin = 3.4028235e38f;
        float dMax = -3.4028235e38f;
        for (int i = 0; i < cPoint; ++i) {
            const float d = Dot3(plane, aPoint[i]) - plane.w;
            dMin = d < dMin ? d : dMin;
            dMax = d > dMax ? d : dMax;
        }
        if (dMin > 0.0f)
            return SIDEK_Front;
        if (dMax < 0.0f)
            return SIDEK_Back;
        return SIDEK_Straddle;
    }
};

// The classification shared by both region forms. *piLast receives the last node appended for
// a straddling result.
template <class TRegion>
int ClassifyNode(const SPhysBspTree &tree, int iNode, const TRegion &region, SPhysBspTree *ptreeOut,
                 int *piLast)
{
    for (;;) {
        const SPhysBspNode &node = tree.anode[iNode];
        const SIDEK side = region.Side(tree.aplane[node.iPlane]);
        if (side == SIDEK_Front) {
            if (node.iFront < 0)
                return BSPREGIONK_Empty;
            iNode = node.iFront;
            continue;
        }
        if (side == SIDEK_Back) {
            if (node.iBack < 0)
                return BSPREGIONK_Solid;
            iNode = node.iBack;
            continue;
        }

        int iLastBack = -1;
        int iLastFront = -1;
        const int back = node.iBack < 0 ? int(BSPREGIONK_Solid)
                                        : ClassifyNode(tree, node.iBack, region, ptreeOut, &iLastBack);
        const int front = node.iFront < 0 ? int(BSPREGIONK_Empty)
                                          : ClassifyNode(tree, node.iFront, region, ptreeOut, &iLastFront);
        if (back == front && back != BSPREGIONK_Straddle)
            return back;
        if (!ptreeOut)
            return BSPREGIONK_Straddle;
        // The sentinels stand for a whole side: node 0 is all solid, node 1 all empty.
        const int16_t iBackRef = back == BSPREGIONK_Solid   ? -1
                                 : back == BSPREGIONK_Empty ? 1
                                                            : int16_t(iLastBack);
        const int16_t iFrontRef = front == BSPREGIONK_Solid   ? 0
                                  : front == BSPREGIONK_Empty ? -1
                                                              : int16_t(iLastFront);
        if (!ptreeOut->FAppendNode(node.iPlane, iBackRef, iFrontRef))
            return BSPREGIONK_Empty;
        *piLast = ptreeOut->cNode - 1;
        return BSPREGIONK_Straddle;
    }
}

} // namespace

bool SPhysBspTree::FAppendNode(uint16_t iPlane, int16_t iBack, int16_t iFront)
{
    if (cNode >= cNodeCapacity)
        return false;
    anode[cNode++] = {iPlane, iBack, iFront};
    return true;
}

int SPhysBspTree::ClassifySphere(const SPhysBspTree &tree, const SXform &m, const SSphere &sphere,
                                 SPhysBspTree *ptreeOut)
{
    if (tree.iRoot < 0)
        return BSPREGIONK_Empty;
    SSphereRegion region;
    SXform::InverseTranspose3(region.aRowIT, m);
    region.translation = m.row[3];
    region.sphere = sphere;
    int iLast = -1;
    return ClassifyNode(tree, tree.iRoot, region, ptreeOut, &iLast);
}

bool SPhysBspTree::FSphereTouchesSolid(const SXform &m, const SPhysBspTree &tree, const SSphere &sphere)
{
    return ClassifySphere(tree, m, sphere, nullptr) != BSPREGIONK_Empty;
}

int SPhysBspTree::PruneToSphere(const SPhysBspTree &tree, const SXform &m, const SSphere &sphere,
                                SPhysBspTree &treeOut, int cPlane)
{
    treeOut.aplane = tree.aplane;
    treeOut.iPlaneBase = cPlane;
    treeOut.cNode = 0;
    if (!treeOut.FAppendNode(uint16_t(cPlane - 2), -1, -1) ||
        !treeOut.FAppendNode(uint16_t(cPlane - 1), -1, -1))
        return BSPREGIONK_Empty;
    const int result = ClassifySphere(tree, m, sphere, &treeOut);
    if (result == BSPREGIONK_Solid)
        treeOut.iRoot = 0;
    else if (result == BSPREGIONK_Straddle)
        treeOut.iRoot = int16_t(treeOut.cNode - 1);
    return result;
}

int SPhysBspTree::PruneToPoints(const SPhysBspTree &tree, int iNode, int cPoint, const SVec4 *aPoint,
                                SPhysBspTree &treeOut)
{
    if (iNode < 0)
        return BSPREGIONK_Empty;
    const SPointRegion region = {cPoint, aPoint};
    int iLast = -1;
    return ClassifyNode(tree, iNode, region, &treeOut, &iLast);
}
