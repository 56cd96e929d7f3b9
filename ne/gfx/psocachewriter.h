#pragma once

#include "extern/qvapp/Src/qvevent.h"
#include "ne/core/platform_thread.h"
#include "ne/core/staticlock.h"

#include <cstdint>
#include <mutex>

// The thread that writes compiled pipeline states to the pipeline cache, with the locks and
// wake-up event it shares with the render threads. Lives in the device object (static storage,
// which its locks need); configured before main and started by the backend.
class CPsoCacheWriter
{
public:
    static constexpr int s_cLockCache = 3;

    CPsoCacheWriter();
    CPsoCacheWriter(const CPsoCacheWriter &) = delete;
    CPsoCacheWriter &operator=(const CPsoCacheWriter &) = delete;

    ksd::Platform::Thread m_thread;
    CStaticLock m_alockCache[s_cLockCache]; // initialised by the device's initialiser
    std::mutex m_mutexQueue;
    qv::QvEvent m_eventWake{false, false}; // auto-reset, not signalled
    int32_t m_cExtra = 8;                  // static value no code reads yet
};
