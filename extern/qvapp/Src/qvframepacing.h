#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace d3d12 {
class CFence;
}

// The frame-pacing queue of the DXGI service on a Direct3D 12 device with more than one node:
// every present appends {fence value, delay}; a worker sleeps each delay and then signals the
// value, so that a frame reaches the GPU at least the delay after it was queued. One instance,
// embedded in the DXGI service. The present path (render thread) appends, the worker takes; the
// queue and the semaphore count are guarded by m_lock.
namespace qv {

struct QvFramePacingQueue
{
    bool m_fStop = false;
    std::thread m_thread;
    d3d12::CFence *m_pFence = nullptr; // one reference while the mechanism exists
    uint64_t m_valueNext = 0;
    std::mutex m_lock;
    std::condition_variable m_cvWake;
    uint64_t m_cWake = 0; // the semaphore: entries appended and not yet taken
    struct SEntry
    {
        uint64_t value;
        uint64_t msDelay;
    };
    std::deque<SEntry> m_queue;

    // Creates the fence (at m_valueNext, then incremented) and starts the worker; once.
    bool Start(d3d12::CFence *pfence);
    bool FStarted() const { return m_thread.joinable(); }
    // The present path: appends the entry for the value handed out and wakes the worker once.
    void Append(uint64_t value, uint32_t usDelay);
    // Sets the stop flag, wakes the worker and waits for it to end before anything is freed, then
    // releases the fence and the queue's storage. Harmless when the mechanism was never started.
    void Shutdown();
};

} // namespace qv
