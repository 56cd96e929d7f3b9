#pragma once

#include "ne/render/commandcontext.h"
#include "ne/render/gpubuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct STechniqueRef;

// A texture as the front end passes it around: two 16-byte descriptors; the first word holds
// the size, width in the low 16 bits and height in the high 16 bits.
struct STextureRecord
{
    uint32_t size;
    uint32_t iUav; // bindless index of its unordered-access view
    uint32_t au[6];
};
static_assert(sizeof(STextureRecord) == 32);

// One submission of a GPU job: how many commands it carried and what came with it.
struct SGpuSubmission
{
    size_t icmdEnd;     // the job context's commands up to here
    uint64_t fence;     // the fence value the submission signals
    int32_t cTransient; // transient records added
    int32_t iConst;     // the slice of the global constant table added
    int32_t cConst;
};

// Work recorded on a job thread for one submission or more. Owned by the recording thread.
class CGpuJob
{
public:
    // Submits what was recorded since the last submission, if anything; *pfence gets the fence
    // value to wait for.
    bool SubmitIfPending(uint64_t *pfence);
    // Releases the job's recording.
    void Destroy();

    CCommandContext m_ctx;
    std::vector<SGpuSubmission> m_asubmit;
    int32_t m_cTransientPending = 0;
    int32_t m_iConstPending = 0;
    int32_t m_cConstPending = 0;
    uint64_t m_fenceWaited = 0; // the last fence the CPU waited for
    // The job context's compute state word: what its bindings ask for and what was last applied.
    uint16_t m_wStatePending = 0;
    uint16_t m_wStateApplied = 0;
};

// The reference becomes the job context's current compute program and sets its compute state
// (changed only when the pipeline state differs); the pending state word is then applied.
// Only reads the reference; the recording thread.
void UseComputeTechnique(const STechniqueRef *pref, CGpuJob *pjob);

// Adds cRecord transient allocation records of the kind to the job's next submission.
void InitTransientGpuAllocKind2(CGpuJob *pjob, int kind, const void *pvRecord, int cRecord);
// The CPU waits until the GPU reaches the fence value; the headless device is always there.
void WaitForGpuFence(CGpuJob *pjob, uint64_t fence);
// The last fence value handed out.
uint64_t GpuFenceLast();

// The frame's upload ring: cb bytes aligned 256 and their offset in the ring; null when the
// frame's half is full. Any thread.
void *PvAllocUploadRing(uint32_t cb, uint32_t *pibOffset);
// The ring offset of an address that PvAllocUploadRing handed out, the value shaders find a
// record by; 0 for null or an address outside the ring.
uint32_t OffsetInFrameBuffer(const void *pv);
// Empties the current frame's half (zeroing what it held) without turning the ring.
void ResetUploadRing();
// The frame starts: the half of the frame before last is reused, the last frame's stays intact.
// Main thread, while nothing records.
void TurnUploadRing();
// Bytes handed out from the current frame's half.
uint32_t CbUploadRingUsed();
