#pragma once

#include "ne/math/segment.h"

#include <cstdint>

// One interval of a segment inside a shape, as every exact segment test fills it: the entry and
// exit points, planes (unit normal, offset in w) and fractions of SSegmentContact, then the
// sub-shape at each end (a mesh plane or a terrain cell; -1 where the interval starts or ends
// inside the shape, and always for spheres and ellipsoids). The edge annotation and the links
// belong to the mesh-edge casts and the mesh pair contacts; the exact tests leave them as the
// caller set them.
struct SPhysHit : SSegmentContact
{
    int32_t iEntry;
    int32_t iExit;
    int32_t iFace;
    int32_t iFaceNeighbour;
    uint16_t iVertStart;
    uint16_t iVertEnd;
    SPhysHit *phitNext;
    SPhysHit *phitPrev;
};
