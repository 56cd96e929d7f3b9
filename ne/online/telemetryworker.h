#pragma once

#include "ne/core/frameclock.h"
#include "ne/core/platform_thread.h"
#include "ne/core/str.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The worker that signs and uploads the telemetry sink's batches. Configured before main; the
// sink starts it once the player has agreed to share data. The main thread hands it work under
// m_mutex.
class CTelemetryWorker
{
public:
    CTelemetryWorker();
    CTelemetryWorker(const CTelemetryWorker &) = delete;
    CTelemetryWorker &operator=(const CTelemetryWorker &) = delete;

    ksd::Platform::Thread m_thread;
    std::mutex m_mutex; // guards the worker's state
    std::condition_variable m_cv;
    CStr m_strExtra1; // static values no code reads yet
    CStr m_strExtra2;
    int32_t m_aidExtra[2] = {-1, -1};
    int32_t m_acExtra[2] = {2, 5};
    int32_t m_atickExtra[2] = {TICK_NEVER, TICK_NEVER};
};

extern CTelemetryWorker g_telemetryworker;
