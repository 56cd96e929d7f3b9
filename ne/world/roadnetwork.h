#pragma once

#include "ne/math/curve.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidRoadNetwork = 450;
constexpr int32_t kcidRoadNetworkData = 1160;

// Road kinds ("ROADK") and their mask bits ("FROAD": 1 << kind).
enum roadk : int32_t
{
    ROADK_Primary = 0,
    ROADK_Secondary = 1,
    ROADK_Hidden = 2,
};
constexpr int32_t kgrfRoadAll = 7;

// One road: a curve between two junction nodes.
struct SRoadRecord
{
    SVec4 m_posMin; // bounding box, w ignored
    SVec4 m_posMax;
    SCurveHeader m_curve; // its keys' positions, and the distance along the road at each key
    int32_t m_iNodeStart; // at road parameter 0
    int32_t m_iNodeEnd;   // at the road's length
    int32_t m_roadk;
    uint8_t m_abReserved[12];
};
static_assert(sizeof(SRoadRecord) == 80);

struct SRoadEdge
{
    float m_length;
    int32_t m_iNodeOther;
    int32_t m_iRoad;
    uint8_t m_fAgainst; // travelling to the other node runs against the road's parameter
    uint8_t m_abReserved[3];
};
static_assert(sizeof(SRoadEdge) == 16);

struct SRoadNode
{
    const SRoadEdge *m_aedge;
    int32_t m_cedge;
    int32_t m_nReserved;
    SVec4 m_pos;
};
static_assert(sizeof(SRoadNode) == 32);

// The road graph, read in place from the world's pack.
struct SRoadNetworkData : SLoData
{
    const SRoadRecord *m_aroad = nullptr;
    int32_t m_croad = 0;
    int32_t m_nReservedRoad = 0;
    const SRoadNode *m_anode = nullptr;
    int32_t m_cnode = 0;
    int32_t m_nReservedNode = 0;
};

// The point of a road nearest a position.
struct SRoadPoint
{
    SVec4 m_pos;
    SVec4 m_dir;       // the road's tangent there
    float m_dist;      // from the position
    int32_t m_iRoad;
    float m_param;     // distance along the road from its start node
    float m_length;    // the road's length
    int32_t m_roadk;

    // Ready for a search: no road, every distance the largest float.
    void Reset();
};

// The world's graph of roads; the one live network is the current one. Main thread.
class CRoadNetwork final : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidRoadNetwork)

    // The base refresh, then this network becomes the current one.
    void RefreshWorldState() override;
    // The base despawn; then there is no current network, whichever it was.
    void Despawn() override;

    const SRoadNetworkData *PData() const;
    // The road point nearest the position among the roads of the kinds (1 << kind), not farther
    // than the distance; the earlier road wins a tie. False with the result untouched otherwise.
    bool FFindNearestRoadPoint(const SVec4 &pos, float distMax, int32_t grfRoad, SRoadPoint *ppoint) const;
    // The same on a fresh result: the point and, when asked for, its direction and kind.
    bool FNearestRoadPoint(const SVec4 &pos, float distMax, int32_t grfRoad, SVec4 *pposOut, SVec4 *pdirOut,
                           int32_t *proadkOut) const;
    // Every road key within the radius of the segment in the horizontal plane, in road order.
    void CollectRoadKeysNearSegment(const SVec4 &a, const SVec4 &b, float radius, std::vector<SVec4> *papos) const;
};

// The current road network, or null.
CRoadNetwork *PCurrentRoadNetwork();
