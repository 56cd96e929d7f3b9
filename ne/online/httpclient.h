#pragma once

#include "ne/core/ary.h"
#include "ne/core/platform_thread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CHttpRequest;

// The engine's HTTP and HTTPS client. Opened once at start-up; its workers serve the online
// services. Main thread for Open.
class CHttpClient
{
public:
    static constexpr int s_cWorker = 3;
    static constexpr int s_cbWorkerBuffer = 512;

    // One worker: its thread, the requests handed to it and its receive buffer.
    struct SWorker
    {
        ksd::Platform::Thread m_thread;
        CAry<CHttpRequest *> m_arypRequest{MEMK_Network}; // guarded by m_mutexWorker
        uint8_t m_abBuffer[s_cbWorkerBuffer] = {};        // the worker's own
    };

    // Configures the worker threads; Open starts them.
    CHttpClient();
    CHttpClient(const CHttpClient &) = delete;
    CHttpClient &operator=(const CHttpClient &) = delete;

    // Start-up phase 2: opens the session and starts the workers; when no session can be
    // opened the client stays closed and no worker starts.
    void Open();

    bool m_fOpen = false;
    SWorker m_aworker[s_cWorker];
    std::mutex m_mutexWorker; // shared by the workers' request lists
    std::condition_variable m_cvWorker;
};

CHttpClient *PHttpClient();
extern CHttpClient g_httpclient;
