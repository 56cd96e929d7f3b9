#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CPhysSet;

// One segment of a ray batch.
struct SRaySegment
{
    SVec4 posStart;
    SVec4 posEnd;
};

// Decides per set whether its shapes take part in a batch (null context: all do).
struct SRaySetFilter
{
    bool (*pfn)(void *pvContext, const CPhysSet *pphysset);
    void *pvContext;
};

// Told when a queued ray query has been cast: per segment the nearest hit fraction above 0, 2.0
// for none (as CXp::CastRayBatch gives them).
class CXpQueryListener
{
public:
    virtual void OnQueryComplete(int32_t idQuery, int cseg, const float *auHit) = 0;

protected:
    ~CXpQueryListener() = default;
};
