#include "ne/math/bsptree.h"

#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/math/physhit.h"

#include <cstring>
#include <initializer_list>

namespace {

float Distance(const SVec4 &plane, const SVec4 &p)
{
    return Dot3(plane, p) - plane.w;
}

enum : uint8_t
{
    kStateUnseen = 0,
    kStateOnPath = 1,
    kStateDone = 2,
};

struct SCheckWalk
{
    const SPhysBspTree *ptree;
    uint8_t *abState;
    uint8_t *abDepth; // longest path from the node, in nodes, once done
    const char *pszFault;
};

bool FChildInRange(const SPhysBspTree &tree, int iChild)
{
    return iChild == -1 || (iChild >= 0 && iChild < tree.cNode);
}

// Longest path below and including iNode; 0 after a fault. Recursion stops at the depth limit,
// so it never runs deeper than s_cDepthMax + 1 frames.
int CheckDepth(SCheckWalk &walk, int iNode, int cAbove)
{
    if (cAbove >= SPhysBspTree::s_cDepthMax) {
        walk.pszFault = "a path is deeper than 255 nodes";
        return 0;
    }
    if (walk.abState[iNode] == kStateDone)
        return walk.abDepth[iNode];
    if (walk.abState[iNode] == kStateOnPath) {
        walk.pszFault = "the nodes form a cycle";
        return 0;
    }
    walk.abState[iNode] = kStateOnPath;
    const SPhysBspNode &node = walk.ptree->anode[iNode];
    int cBelow = 0;
    for (int iChild : {int(node.iBack), int(node.iFront)}) {
        if (iChild < 0)
            continue;
        const int c = CheckDepth(walk, iChild, cAbove + 1);
        if (walk.pszFault)
            return 0;
        cBelow = c > cBelow ? c : cBelow;
    }
    const int cDepth = cBelow + 1;
    if (cAbove + cDepth > SPhysBspTree::s_cDepthMax) {
        walk.pszFault = "a path is deeper than 255 nodes";
        return 0;
    }
    walk.abState[iNode] = kStateDone;
    walk.abDepth[iNode] = uint8_t(cDepth);
    return cDepth;
}

} // namespace

const char *SPhysBspTree::PszCheck(int cPlane) const
{
    if (iRoot < 0)
        return nullptr;
    if (!anode || !aplane)
        return "the tree has a root but no nodes or planes";
    if (iRoot >= cNode)
        return "the root lies outside the node array";
    for (int i = 0; i < cNode; ++i) {
        const SPhysBspNode &node = anode[i];
        if (node.iPlane >= cPlane)
            return "a node's plane lies outside the plane array";
        if (!FChildInRange(*this, node.iBack) || !FChildInRange(*this, node.iFront))
            return "a node's child lies outside the node array";
    }
    CAllocStackFrame frame;
    SCheckWalk walk = {this, static_cast<uint8_t *>(PvScratchAlloc(cNode)),
                       static_cast<uint8_t *>(PvScratchAlloc(cNode)), nullptr};
    std::memset(walk.abState, kStateUnseen, cNode);
    CheckDepth(walk, iRoot, 0);
    return walk.pszFault;
}

const SPhysBspNode *SPhysBspTree::PFindSolidForPoint(const SVec4 &p) const
{
    int iNode = iRoot;
    if (iNode < 0)
        return nullptr;
    for (;;) {
        const SPhysBspNode &node = anode[iNode];
        if (Distance(aplane[node.iPlane], p) >= s_flBehind) {
            if (node.iFront < 0)
                return nullptr;
            iNode = node.iFront;
        } else {
            if (node.iBack < 0)
                return &node;
            iNode = node.iBack;
        }
    }
}

const SPhysBspNode *SPhysBspTree::PFindSolidForSphere(int iNode, const SVec4 &centre, bool fAny,
                                                      float radius) const
{
    if (iNode < 0)
        return nullptr;
    for (;;) {
        const SPhysBspNode &node = anode[iNode];
        const float d = Distance(aplane[node.iPlane], centre);
        if (d < -radius) {
            if (node.iBack < 0)
                return &node;
            iNode = node.iBack;
            continue;
        }
        if (d > radius) {
            if (node.iFront < 0)
                return nullptr;
            iNode = node.iFront;
            continue;
        }
        // Straddling: any mode takes solid on either side, all mode needs it on both.
        if (fAny) {
            if (node.iFront >= 0) {
                if (const SPhysBspNode *pnode = PFindSolidForSphere(node.iFront, centre, true, radius))
                    return pnode;
            }
        } else if (node.iFront < 0 || !PFindSolidForSphere(node.iFront, centre, false, radius)) {
            return nullptr;
        }
        if (node.iBack < 0)
            return &node;
        iNode = node.iBack;
    }
}

int SPhysBspTree::ClipSegment(const SVec4 &s, const SVec4 &e, int cHitMax, SPhysHit *aHit) const
{
    if (iRoot < 0)
        return 0;

    // A pending far half: where it starts, the plane crossed there, and its subtree.
    struct SPending
    {
        float t;
        int32_t iPlane; // -1 for the bottom record
        int32_t iChild;
        bool fBehind; // the far half lies behind the plane (a missing child is solid)
    };
    SPending aStack[s_cDepthMax + 1];
    int iTop = 0;
    aStack[0] = {1.0f, -1, -1, false};

    const SVec4 d = e - s;
    float f = 0.0f;
    float tEnd = 1.0f;
    int32_t iPlaneEntry = -1;
    int cHit = 0;
    int iNode = iRoot;
    bool fSolid = false; // when iNode < 0: the leaf is solid

    for (;;) {
        while (iNode >= 0) {
            const SPhysBspNode &node = anode[iNode];
            const SVec4 &plane = aplane[node.iPlane];
            const float ds = Distance(plane, s);
            const float de = Distance(plane, e);
            if (ds <= 0.0f && de <= 0.0f) {
                fSolid = true;
                iNode = node.iBack;
            } else if (ds >= 0.0f && de >= 0.0f) {
                fSolid = false;
                iNode = node.iFront;
            } else {
                const float t = ds / (ds - de);
                const bool fNearBehind = ds < 0.0f;
                const int iNear = fNearBehind ? node.iBack : node.iFront;
                const int iFar = fNearBehind ? node.iFront : node.iBack;
                if (f < t && t < tEnd) {
                    if (iTop == s_cDepthMax)
                        return cHit; // a tree deeper than loading allows; never past the stack
                    aStack[++iTop] = {t, node.iPlane, iFar, !fNearBehind};
                    tEnd = t;
                    fSolid = fNearBehind;
                    iNode = iNear;
                } else if (t <= f) {
                    fSolid = !fNearBehind;
                    iNode = iFar;
                } else {
                    fSolid = fNearBehind;
                    iNode = iNear;
                }
            }
        }

        if (fSolid) {
            const SPending &top = aStack[iTop];
            SPhysHit *phit;
            if (cHit > 0 && aHit[cHit - 1].uExit == f) {
                phit = &aHit[cHit - 1];
            } else {
                if (cHit == cHitMax)
                    return cHit;
                phit = &aHit[cHit++];
                phit->posEntry = WithW(s + d * f, 1.0f);
                phit->planeEntry = iPlaneEntry < 0 ? g_vecZero : aplane[iPlaneEntry];
                phit->uEntry = f;
                phit->iEntry = iPlaneEntry;
            }
            phit->posExit = WithW(s + d * tEnd, 1.0f);
            phit->planeExit = top.iPlane < 0 ? g_vecZero : aplane[top.iPlane];
            phit->uExit = tEnd;
            phit->iExit = top.iPlane;
        }

        if (iTop == 0)
            return cHit;
        const SPending rec = aStack[iTop--];
        f = rec.t;
        iPlaneEntry = rec.iPlane;
        iNode = rec.iChild;
        fSolid = rec.fBehind;
        tEnd = aStack[iTop].t;
    }
}
