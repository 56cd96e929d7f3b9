#pragma once

#include "ne/core/platform_thread.h"
#include "ne/core/str.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHttpRequest;
class CHttpTrust;
struct SHttpHeader;

// A request URL taken apart: "http://" or "https://", the host with an optional ":port", and
// the path from the first single "/" on.
struct SHttpUrl
{
    std::string strHost;
    uint16_t port = 0;
    bool fSecure = false;
    std::string strPath; // "/" when the URL has none
};

// False when the host part is empty or its port is not a number from 1 to 65535.
bool FParseHttpUrl(const char *pszUrl, SHttpUrl *purl);

// Appends the pairs of a raw header block (status line first, lines ending in CR LF); a line
// that ends right after its colon gives an empty value.
void ParseRawHttpHeaders(const char *pszRaw, std::vector<SHttpHeader> *pvheader);

// The engine's HTTP and HTTPS client: three workers, each running the requests of its own ring
// of four one at a time, from connect to the last byte of the response, and completing them
// through their callbacks on the worker thread. Opened once at start-up; no per-frame update.
class CHttpClient
{
public:
    static constexpr int s_cWorker = 3;
    static constexpr int s_cRing = 4;
    static constexpr int s_cbWorkerBuffer = 512;
    static constexpr int s_cbSendPiece = 8192;

    struct SWorker
    {
        ksd::Platform::Thread m_thread;
        CHttpRequest *m_preqCur = nullptr; // guarded by m_mutexWorker
        int m_fdCur = -1; // the running request's socket, under m_mutexWorker; closed only once cleared
        int32_t m_iHead = 0;
        int32_t m_cRing = 0; // 0..4
        CHttpRequest *m_apreqRing[s_cRing] = {};
        uint8_t m_abBuffer[s_cbWorkerBuffer] = {}; // the worker's own
        CHttpClient *m_pclient = nullptr;
    };

    CHttpClient();
    // Stops and joins the workers of an opened client.
    ~CHttpClient();
    CHttpClient(const CHttpClient &) = delete;
    CHttpClient &operator=(const CHttpClient &) = delete;

    // Start-up phase 2: loads the trusted certificates (the system's, plus the file that the
    // setting "HttpCaFile" names, or m_strCaFile when set before) and starts the workers.
    void Open();
    // False when the ring is full or the client is not open; the request is then completed at
    // once as failed on the calling thread, so that its owner is never left waiting for it.
    bool Enqueue(int32_t iWorker, CHttpRequest *preq);
    // A running request stops before its next step, and a wait for the server's bytes ends at
    // once; a queued one leaves its ring and completes at once as cancelled on the calling
    // thread. An unknown id changes nothing.
    void Cancel(int32_t id);
    // The certificates secure connections verify against; null before Open.
    const CHttpTrust *PTrust() const { return m_ptrust.get(); }

    bool m_fOpen = false;
    std::string m_strCaFile; // extra trusted certificates (PEM), empty for the system's alone
    SWorker m_aworker[s_cWorker];
    std::mutex m_mutexWorker; // the rings, current requests, states and cancel flags
    std::condition_variable m_cvWorker;

private:
    static int WorkerMain(void *pvWorker);
    // The final state of a run.
    int32_t RunRequest(SWorker *pworker, CHttpRequest *preq);
    void Complete(SWorker *pworker, CHttpRequest *preq, int32_t state);
    bool FCancelled(CHttpRequest *preq);
    bool FRunning();

    std::unique_ptr<CHttpTrust> m_ptrust;
    bool m_fStop = false; // under m_mutexWorker: the client is going away
};

CHttpClient *PHttpClient();
extern CHttpClient g_httpclient;
