#pragma once

#include "ne/core/frameclock.h"
#include "ne/core/platform_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CStr;
struct CWqwebRequest;

constexpr int kcWqwebRequestMax = 32;
constexpr int kcWqwebQueue = 16;

// Life states of the request worker.
enum wqweblifek : int32_t
{
    WQWEBLIFEK_NotStarted = -1,
    WQWEBLIFEK_Stopped = 0,
    WQWEBLIFEK_Running = 1,
    WQWEBLIFEK_CoolingDown = 2, // stopped; starts again after 10 s
};

// Runs every web API call of the maker's network on a thread of its own: owners on the main
// thread build a request and queue it; the thread sends it through the SDK, retries it while
// the service is busy and reads the response into pages; the owner sees it end, reads it and
// releases it. The worker also owns the SDK's web API and user contexts and the push-event
// handle with its two filters. Main thread, except where noted.
class CWqwebWorker
{
public:
    CWqwebWorker();
    ~CWqwebWorker();
    CWqwebWorker(const CWqwebWorker &) = delete;
    CWqwebWorker &operator=(const CWqwebWorker &) = delete;

    // A new request of that API group and path; null while 32 are live.
    CWqwebRequest *PNewRequest(int32_t group, const CStr &strPath);
    // The user-profile and basic-presence requests of a list of accounts (group 17, GET).
    CWqwebRequest *PRequestProfiles(const uint64_t *aaccountId, int caccount);
    CWqwebRequest *PRequestBasicPresences(const uint64_t *aaccountId, int caccount);
    // Any thread.
    void Enqueue(CWqwebRequest *preq);
    // The owner gives the request up; it is freed once the thread is done with it.
    void Release(CWqwebRequest *&preq);
    // Frees the released requests the thread is done with.
    void Reap();
    // Once per frame, first step of the network-platform manager's update.
    void LifeStep();
    void SetLifeState(int32_t lifestate);
    // The service asked to wait ("Retry-After"): no request goes out before that time.
    bool FHoldingBack() const { return m_nextSendTime.load() != TICK_NEVER; }

    ksd::Platform::Thread m_thread;
    std::mutex m_mutex; // guards request states and the ring
    std::condition_variable m_cvWake;
    int32_t m_iRingHead = 0;
    int32_t m_cRing = 0;
    CWqwebRequest *m_apreqRing[kcWqwebQueue] = {};
    CWqwebRequest *m_preqCur = nullptr; // the request the thread executes
    int32_t m_lifeState = WQWEBLIFEK_NotStarted;
    int32_t m_lifeTime = TICK_NEVER; // game ticks of the last change
    std::atomic<int32_t> m_nextSendTime{TICK_NEVER};
    CWqwebRequest *m_apreqLive[kcWqwebRequestMax] = {};
    int32_t m_cLive = 0;
    int32_t m_idWebApi = -1;
    int32_t m_idUserContext = -1;
    int32_t m_idPushHandle = -1;
    int32_t m_idContextFilter = -1;
    int32_t m_idContextCallback = -1;
    int32_t m_idListFilter = -1;
    int32_t m_idListCallback = -1;
    std::atomic<bool> m_fRunning{false}; // the thread shall keep running
    bool m_fThreadStarted = false;

private:
    static int ThreadMain(void *pv);
    void Run();
    void CreateFilters();
    void Execute(CWqwebRequest *preq);
    // The current request failed with that code.
    void Fail(CWqwebRequest *preq, int32_t code);
    // Still running; a request released meanwhile becomes freeable, the thread being done with it.
    bool FStillRunning(CWqwebRequest *preq);
    void StartThread();
    void TearDown();
};

CWqwebWorker *PWqwebWorker();
extern CWqwebWorker g_wqwebworker;
