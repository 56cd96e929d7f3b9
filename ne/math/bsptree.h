#pragma once

#include "ne/math/vec.h"

#include <cstdint>

struct SXform;
struct SSphere;
struct SPhysHit;

// A node of a solid-leaf BSP tree. A missing back child (-1) is solid space, a missing front
// child (-1) empty space. A point is behind a plane when n.p - d is below s_flBehind.
struct SPhysBspNode
{
    uint16_t iPlane; // into the tree's planes
    int16_t iBack;
    int16_t iFront;
};
static_assert(sizeof(SPhysBspNode) == 6);

// Results of classifying a region against a tree.
enum BSPREGIONK : int
{
    BSPREGIONK_Solid = 0,
    BSPREGIONK_Empty = 1, // also when a pruned tree's node budget runs out
    BSPREGIONK_Straddle = 2,
};

// The solid BSP of a convex mesh, or a scratch tree pruned from one. Planes are (unit normal,
// offset in w). A mesh's planes begin with its face planes in face order; the last two of its
// plane count are sentinels: every point lies behind the first of them and in front of the
// second. A pruned tree shares the plane array of its source and starts with two sentinel nodes:
// node 0 (everything solid) and node 1 (everything empty).
struct SPhysBspTree
{
    static constexpr float s_flBehind = 1e-4f;
    // The segment walk's stack: the bottom record and at most this many pending far halves, one
    // per straddled node on the path from the root; deeper trees are refused when loaded.
    static constexpr int s_cDepthMax = 255;
    // Node budget of the scratch trees the sphere pruning is given.
    static constexpr int s_cNodePruneMax = 10922;

    SPhysBspNode *anode = nullptr;
    const SVec4 *aplane = nullptr;
    int16_t iRoot = -1; // negative: no tree, which contains nothing
    uint16_t cNode = 0;
    // Scratch trees made by pruning only.
    int32_t fExternalBuffer = 0; // 1: the node buffer belongs to a scratch frame
    int32_t iPlaneBase = 0;      // the source mesh's plane count (its sentinels are the last two)
    int32_t cNodeCapacity = 0;

    // Null when the tree is sound for cPlane planes: children inside the node array, plane
    // indices below cPlane, no cycle and no path deeper than s_cDepthMax nodes. Otherwise what is
    // wrong, for the caller's log line. Work memory on the calling thread's scratch stack.
    const char *PszCheck(int cPlane) const;

    // The node whose missing back child the point ends in, null when it ends in empty space.
    const SPhysBspNode *PFindSolidForPoint(const SVec4 &p) const;
    // From node iNode, a node of solid space within the sphere (fAny) or proof that all of it
    // is solid (all mode); null otherwise.
    const SPhysBspNode *PFindSolidForSphere(int iNode, const SVec4 &centre, bool fAny, float radius) const;
    // The intervals of the segment s->e inside the solid, front to back, at most cHitMax, in the
    // tree's space. Intervals that touch merge into one.
    int ClipSegment(const SVec4 &s, const SVec4 &e, int cHitMax, SPhysHit *aHit) const;

    // The sphere (world) against the tree seen under the world matrix m. With an output tree,
    // straddled nodes are appended to it (see PruneToSphere).
    static int ClassifySphere(const SPhysBspTree &tree, const SXform &m, const SSphere &sphere,
                              SPhysBspTree *ptreeOut);
    static bool FSphereTouchesSolid(const SXform &m, const SPhysBspTree &tree, const SSphere &sphere);
    // Prepares ptreeOut (an empty node buffer with a capacity of at least 2): its planes, its
    // plane base, the two sentinel nodes and the pruned nodes; root node 0 for a solid result,
    // the last appended node when straddling, unchanged when empty.
    static int PruneToSphere(const SPhysBspTree &tree, const SXform &m, const SSphere &sphere,
                             SPhysBspTree &treeOut, int cPlane);
    // The points (in the tree's space) against the tree from node iNode; straddled nodes are
    // appended to treeOut, whose sentinels and root are the caller's.
    static int PruneToPoints(const SPhysBspTree &tree, int iNode, int cPoint, const SVec4 *aPoint,
                             SPhysBspTree &treeOut);

    // Appends a node; false when the buffer is full.
    bool FAppendNode(uint16_t iPlane, int16_t iBack, int16_t iFront);
};
