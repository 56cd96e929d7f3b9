#pragma once

#include "ne/gfx/gpufence.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace d3d12 {
class CCommandQueue;
class CDevice;
} // namespace d3d12

// Queue kinds: graphics (the queue that presents), copy, asynchronous compute.
constexpr int32_t s_queuekGraphics = 0;
constexpr int32_t s_queuekCopy = 1;
constexpr int32_t s_queuekCompute = 2;
constexpr int s_cQueuek = 3;

// The backend's queues and their fences. Created on the main thread in start-up phase 0 before
// any other backend thread exists; afterwards m_lock guards the fences' signalled values, so no
// signal interleaves with a drain. Only the graphics queue exists so far: copy and compute work
// arrive with the submission thread.
class CQueueManager
{
public:
    CQueueManager() = default;
    CQueueManager(const CQueueManager &) = delete;
    CQueueManager &operator=(const CQueueManager &) = delete;

    // Null for a kind that has no queue.
    d3d12::CCommandQueue *PQueue(int32_t queuek) const;
    CGpuFence *PFence(int32_t queuek);
    // Signals the next value on every queue and blocks until each fence has reached it.
    void DrainAndRecycle();
    // Releases the queues, fences and the device reference; the manager is empty again.
    void Reset();

    // A recorded command list waiting for its queue's next submission: who recorded it and how
    // many commands it holds. Any thread (the manager's lock).
    struct SRecordedList
    {
        const void *powner;
        size_t ccmd;
    };
    void QueueRecorded(int32_t queuek, const void *powner, size_t ccmd);
    // The kind's waiting lists go to the GPU, in the order they were queued; how many went.
    size_t SubmitRecorded(int32_t queuek);
    std::vector<SRecordedList> m_arecorded[s_cQueuek]; // guarded by m_lock
    uint64_t m_cListSubmitted[s_cQueuek] = {};         // guarded by m_lock
    uint32_t m_frame = 0;                              // the frame number of the next submission; main thread

    d3d12::CDevice *m_pdevice = nullptr; // one reference while set
    d3d12::CCommandQueue *m_apqueue[s_cQueuek] = {};
    CGpuFence m_afence[s_cQueuek];
    std::mutex m_lock;
};

// The one queue manager. Its destructor leaves the Direct3D objects to the process end: the
// platform layer that made the device may already be gone by then.
extern CQueueManager g_queuem;

// Start-up phase 0: keeps the device and creates the graphics queue and its fence. A device that
// refuses leaves the manager without a queue (logged); the backend's start then fails.
void InitMainGpuQueue(CQueueManager *pqueuem, d3d12::CDevice *pdevice);
// Shutdown: returns once every queue has finished all work submitted before the call; nothing
// without queues.
void WaitGpuIdle();
