#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/phys/phystree.h"
#include "ne/phys/xpquery.h"

#include <cstdint>
#include <vector>

class CPhysSet;
struct SPhysRoot;
struct SPhysShape;
struct SPhysShapeFilter;
template <class T> class CScratchAry;

// The filter of every broadphase query: the callback sees the shape with its set's shape and
// matrix arrays; a null callback accepts every shape.
struct SPhysFilter
{
    bool (*pfn)(void *pvContext, const SPhysShape *pshape, const SPhysShape *ashape, const SXform *amat);
    void *pvContext;
};

// The physics query world, a member of the world object: every active shape set in one tree of
// eight children per node, five level branches at the top, refit once per world update for
// the sets that changed; the broadphase and the queries built on it; the per-level lists of
// physics roots and the query hold (bundles queued meanwhile wait and start together at the
// release). Main thread; queries only read the tree.
class CXp
{
public:
    static constexpr int s_cLevel = 5;

    CXp();
    ~CXp();
    CXp(const CXp &) = delete;
    CXp &operator=(const CXp &) = delete;

    // Setting the hold twice, or releasing it twice, does nothing the second time.
    void SetQueryHold(bool fHold);
    bool FQueryHold() const { return m_fHold != 0; }
    // First delivers every queued bundle, then re-enters the changed sets.
    void RefitTree();
    // Delivers every queued bundle; returns when none is left.
    void ProcessQueuedBundles();
    // The motion step of the bodies whose pass bits are in the mask, and the island solve.
    void RunStepPass(uint32_t grfPass);
    void SolveIslands(uint32_t grfPass);
    // A world is loaded: query ids start again and the tree is five empty level branches; bodies
    // still in the world are entered again at the next refit.
    void Reset();
    // A world is unloaded: the tree is freed down to an empty root and the changed sets are
    // forgotten; queries find nothing until the next reset.
    void Clear();
    // The set's leaf, if any, becomes a removed leaf; its level branch is compacted next refit.
    void DetachSubtree(SPhysSubtree *psubtree);

    // Every active shape whose node box overlaps the box spanned by a and b (strictly) and
    // that the filter accepts, in discovery order. The output is given room for 4096 shapes
    // first and is appended to only while room remains.
    void QueryBroadphase(const SVec4 &a, const SVec4 &b, const SPhysFilter *pfilter,
                         CScratchAry<SPhysShape *> &out) const;
    // The same for the box of a and b grown by grow on each side.
    void QueryBroadphaseSweep(const SVec4 &a, const SVec4 &b, const SVec4 &grow, const SPhysFilter *pfilter,
                              CScratchAry<SPhysShape *> &out) const;
    // The same for the box of a sphere (centre x, y, z, radius w).
    void QueryBroadphaseSphere(const SVec4 &sphere, const SPhysFilter *pfilter,
                               CScratchAry<SPhysShape *> &out) const;

    // Heights of the surfaces met by a vertical line through pos between zBelow and zAbove
    // (the active terrain and the shapes in the tree), highest first; at most czMax are
    // written. Returns the number written.
    int CastVerticalProbe(const SVec4 &pos, float zBelow, float zAbove, float *azHit, int czMax) const;
    // The first surface met going down the vertical segment from pos.z + extents.y to
    // pos.z + extents.x: the active terrain (no shape) and the shapes in the tree the filter
    // accepts. On a hit the outputs get the point, the shape, the surface's upward normal and
    // its material; on a miss they are left alone. Outputs may be null.
    bool CastVerticalProbe(const SVec4 &pos, const SVec4 &extents, SVec4 *ppos, const SPhysShape **ppshape,
                           SVec4 *pnormal, int32_t *pmaterial, const SPhysShapeFilter *pfilter) const;
    // Straight down from pos to the bottom of the world, every shape taking part.
    bool CastVerticalProbeUnbounded(const SVec4 &pos, SVec4 *ppos) const;

    // Casts every segment against the shapes in the tree whose sets the filter accepts:
    // auHit[i] gets the nearest entry fraction of segment i that is above 0 (a hit where the
    // segment starts does not count), 2.0 when nothing is hit.
    void CastRayBatch(int cseg, const SRaySegment *aseg, const SRaySetFilter *pfilter, float *auHit) const;
    // Queues the segments to be cast when the queued bundles are next delivered (not while the
    // query hold is set); the listener then hears the hits under the returned id, an even number.
    // The filter's context and the listener must live until then or until the query is
    // cancelled.
    int32_t QueueQuery(int32_t querykind, int cseg, const SRaySegment *aseg, const SRaySetFilter &filter,
                       uint32_t grf, CXpQueryListener *plistener);
    // A queued query that has not been delivered is dropped unheard; any other id does nothing.
    void CancelQueuedQuery(int32_t idQuery);
    int CQueuedQuery() const { return int(m_aquery.size()); }

    // The level lists of the physics roots (a root of level -1 is in none).
    void LinkRoot(SPhysRoot *proot);
    void UnlinkRoot(SPhysRoot *proot);
    // The level node i (0..4) below the root; null before the tree is built.
    SPhysTreeNode *PLevelNode(int i);

    SPhysTreeNode m_nodeRoot;
    SPhysRoot *m_aprootLevelFirst[s_cLevel] = {};
    SPhysRoot *m_aprootLevelLast[s_cLevel] = {};
    CAry<CPhysSet *> m_aryphyssetChanged{MEMK_Phys}; // each set keeps its index here
    uint8_t m_afLevelDirty[s_cLevel] = {};
    int32_t m_idQueryNext = 0; // the id of the next queued query: even, from 0 after a reset
    uint8_t m_fHold = 0;

private:
    struct SQueuedQuery
    {
        int32_t m_id;
        int32_t m_kind;
        uint32_t m_grf;
        std::vector<SRaySegment> m_aseg;
        SRaySetFilter m_filter;
        CXpQueryListener *m_plistener;
    };
    void BuildLevels();

    std::vector<SQueuedQuery> m_aquery; // in queue order
};
