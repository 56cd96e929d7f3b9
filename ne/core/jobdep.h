#pragma once

#include "ne/core/ary.h"
#include "ne/core/jobmgr.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// A counter of outstanding inputs that holds batches (and other dependencies) back until it
// reaches zero. Embedded in its owner. m_mutex guards the parked list and the dependents; lock
// order: this dependency, then a queue, then the dependents' locks.
class CJobDependency
{
public:
    static constexpr int32_t s_stateIdle = 0;
    static constexpr int32_t s_stateArmed = 1;
    static constexpr int32_t s_stateFired = 2;

    CJobDependency() = default;
    // Batches still parked are dropped as Reset drops them.
    ~CJobDependency();
    CJobDependency(const CJobDependency &) = delete;
    CJobDependency &operator=(const CJobDependency &) = delete;

    void AddCount(int32_t c);
    // Drops one input; the last one fires an armed dependency. Returns the count before.
    int32_t Release();
    // Queues the batch now when the dependency has fired (or has no inputs), else parks it.
    // False (batch untouched) for a batch that cannot be queued.
    bool SubmitWhenReady(CJobBatch *pbatch);
    // pdepOther already counts this dependency as one of its inputs; this releases it on firing.
    void AddDependent(CJobDependency *pdepOther);
    // Back to idle with no inputs. Parked batches are dropped without running: each is marked
    // done, its jobs left waiting, and anyone waiting for it is woken. Returns how many.
    int Reset();

    std::atomic<int32_t> m_state{s_stateIdle};
    std::atomic<int32_t> m_cRef{0};
    bool m_fFront = false; // released batches go to the front of their queue
    std::mutex m_mutex;
    CJobBatchList m_listParked;
    CAry<CJobDependency *> m_apdepDependent{MEMK_JobSystem};

private:
    void ArmLocked();
    void FireLocked();
    int DropParkedLocked();
};
