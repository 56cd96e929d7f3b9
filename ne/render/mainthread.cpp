#include "ne/render/mainthread.h"

#include "ne/core/platform_thread.h"
#include "ne/core/threadpresets.h"

#include <atomic>

namespace {

constexpr int s_iPresetMain = 0;
constexpr int32_t s_priorityMain = 1; // above normal

// Written once by the main thread at start-up, read by any thread.
std::atomic<uint32_t> s_threadIdMain{0};
// The thread's own record: set only on the main thread.
thread_local bool t_fMainThread = false;

} // namespace

void RegisterMainThread()
{
    s_threadIdMain.store(ksd::Platform::CurrentThreadId(), std::memory_order_release);
    t_fMainThread = true;
}

bool FIsMainThread()
{
    return t_fMainThread;
}

uint32_t MainThreadId()
{
    return s_threadIdMain.load(std::memory_order_acquire);
}

void ApplyMainThreadPreset()
{
    const uint32_t threadId = MainThreadId();
    // Id 0 would name the calling thread to the system, which need not be the main thread.
    if (threadId == 0)
        return;
    const uint64_t affinityMask = GetThreadPresetAffinity(s_iPresetMain);
    if (affinityMask != 0)
        ksd::Platform::SetThreadAffinityById(threadId, affinityMask);
    ksd::Platform::SetThreadPriorityById(threadId, s_priorityMain);
}
