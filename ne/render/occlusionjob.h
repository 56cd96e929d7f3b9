#pragma once

#include "ne/math/bounds.h"
#include "ne/math/xform.h"
#include "ne/render/gpujob.h"

#include <cstdint>

class CJobDependency;
class CView;

constexpr int kcOccluderMax = 8;
constexpr int kcOcclusionDependencyMax = 2;

// An occluder box: its local box and its placement.
struct SOccluderBox
{
    SAabb box;
    SXform xf;
};

// One cell rectangle of an occluder as the GPU reads it.
struct SOccluderRecord
{
    int32_t x0, y0, x1, y1; // upper ends exclusive
    float depthKey;
};
static_assert(sizeof(SOccluderRecord) == 20);

// The occluder constant block.
constexpr uint32_t kcbOccluderBlock = 204;
constexpr uint32_t kibOccluderBlockWidth = 32;
constexpr uint32_t kibOccluderBlockHeight = 36;
constexpr uint32_t kibOccluderBlockCount = 40;
constexpr uint32_t kibOccluderBlockRecords = 44;

// What the render front end fills once per frame for the main view before queueing the job.
struct SOcclusionJobRecord
{
    uint64_t fenceWait; // 0: none
    STextureRecord texOutput;
    STextureRecord texWork;
    const CView *pview;
    int32_t iConst; // slice of the global constant table for the last transient allocation
    int32_t cConst;
    SOccluderBox aoccluder[kcOccluderMax];
    int32_t cOccluder;
    SVec4 aProj[4];
    SVec4 vEye;
    CGpuBuffer *pbufOutput;
    CGpuBuffer *pbufSecond; // null: no extra copy
    uint8_t fWait;          // block until the GPU is done
    CJobDependency *apdep[kcOcclusionDependencyMax];
    int32_t cDep;
};

// Records, on a GPU job of its own, the passes that build the occlusion grid, submits them and
// releases the record's dependencies. Runs on a job worker; pvRecord is an SOcclusionJobRecord.
void OcclusionJob(void *pvRecord);
// The same on the given GPU job, which is left to the caller (for inspection).
void RecordOcclusionJob(SOcclusionJobRecord *prec, CGpuJob *pjob);
