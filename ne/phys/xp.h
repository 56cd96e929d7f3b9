#pragma once

#include "ne/math/vec.h"
#include "ne/phys/xpquery.h"

#include <cstdint>
#include <vector>

class CPhysSet;
struct SPhysShape;
struct SPhysShapeFilter;

// The physics query world, a member of the world object: the query hold (bundles queued
// meanwhile wait and start together at the release) and the shape sets that queries see.
// Main thread.
class CXp
{
public:
    // Setting the hold twice, or releasing it twice, does nothing the second time.
    void SetQueryHold(bool fHold);
    bool FQueryHold() const { return m_fHold != 0; }
    // Brings the broadphase tree up to date; first delivers every queued bundle.
    void RefitTree();
    // Delivers every queued bundle; returns when none is left.
    void ProcessQueuedBundles();
    // The motion step of the bodies whose pass bits are in the mask, and the island solve.
    void RunStepPass(uint32_t grfPass);
    void SolveIslands(uint32_t grfPass);
    // Forgets every query set and queued bundle; the world is emptied or about to be loaded.
    void Reset();
    // Heights of the surfaces met by a vertical line through pos between zBelow and zAbove
    // (the active terrain and the listed sets), highest first; at most czMax are written.
    // Returns the number written.
    int CastVerticalProbe(const SVec4 &pos, float zBelow, float zAbove, float *azHit, int czMax) const;
    // The first surface met going down the vertical segment from pos.z + extents.y to
    // pos.z + extents.x: the active terrain (no shape) and the shapes of the listed sets the
    // filter accepts. On a hit the outputs get the point, the shape, the surface's upward normal
    // and its material; on a miss they are left alone. Outputs may be null.
    bool CastVerticalProbe(const SVec4 &pos, const SVec4 &extents, SVec4 *ppos, const SPhysShape **ppshape,
                           SVec4 *pnormal, int32_t *pmaterial, const SPhysShapeFilter *pfilter) const;
    // Straight down from pos to the bottom of the world, every shape taking part.
    bool CastVerticalProbeUnbounded(const SVec4 &pos, SVec4 *ppos) const;

    // The sets that ray queries test; a set is listed once.
    void AddQuerySet(const CPhysSet *pphysset);
    void RemoveQuerySet(const CPhysSet *pphysset);
    // Casts every segment against the listed sets the filter accepts: auHit[i] gets the nearest
    // entry fraction of segment i that is above 0 (a hit where the segment starts does not
    // count), 2.0 when nothing is hit.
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

    uint8_t m_fHold = 0;
    std::vector<const CPhysSet *> m_apphyssetQuery;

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
    std::vector<SQueuedQuery> m_aquery; // in queue order
    int32_t m_idQueryNext = 2;
};
