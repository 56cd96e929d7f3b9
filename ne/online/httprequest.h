#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"

#include <cstdint>
#include <vector>

class CHttpConnection;
class CHttpRequest;

// Request states.
constexpr int32_t kHttpIdle = -1;
constexpr int32_t kHttpQueued = 0;
constexpr int32_t kHttpRunning = 1;
constexpr int32_t kHttpDone = 2;
constexpr int32_t kHttpFailed = 3;
constexpr int32_t kHttpCancelled = 4;

// Methods: indexes into the verb table.
constexpr int32_t kHttpGet = 0;
constexpr int32_t kHttpPutAlt = 1;
constexpr int32_t kHttpPostMultipart = 2; // POST with the multipart content type
constexpr int32_t kHttpPost = 3;
constexpr int32_t kHttpPostAlt = 4;
constexpr int32_t kHttpDelete = 5;
constexpr int32_t kHttpPatch = 6;
constexpr int32_t kHttpPut = 7;
constexpr int32_t kcHttpMethod = 8;

// The receiver of a response body. Called on the worker thread that runs the request.
class IHttpSink
{
public:
    virtual ~IHttpSink() = default;
    // Before the first byte of the body; a negative value fails the request.
    virtual int32_t Begin() = 0;
    // One slice of the body; false fails the request.
    virtual bool Write(int32_t cb, const uint8_t *pb) = 0;
    // Once with 0 when the body is complete.
    virtual void End(int32_t n) = 0;
    // At the end of every run that reached the body, whatever the outcome (after End on success).
    virtual void Finish() = 0;
    virtual int32_t Reserved() { return 0; }
};

// Collects the body in memory and, with a file name, also writes it to that file in one go. The
// owner takes the buffer over once the request has completed. A body longer than the cap (0 for
// none) fails the request rather than grow without bound.
class CHttpMemorySink : public IHttpSink
{
public:
    int32_t Begin() override;
    bool Write(int32_t cb, const uint8_t *pb) override;
    void End(int32_t n) override;
    void Finish() override {}

    CAry<uint8_t> m_aryb{MEMK_Network};
    CStr m_strFile;
    int32_t m_cbMax = 0; // bytes, 0 unbounded
};

struct SHttpHeader
{
    CStr strName;
    CStr strValue;
};

using PfnHttpDone = void (*)(uintptr_t nUser, CHttpRequest *preq);

// One request. Owned by the caller, who keeps it alive and unchanged from Enqueue until its
// completion callback has run (on a worker, or on the thread that cancels it while queued).
class CHttpRequest
{
public:
    CHttpRequest();
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest &) = delete;
    CHttpRequest &operator=(const CHttpRequest &) = delete;

    // A finished record made ready to send again: new id, idle, response headers emptied.
    void Reset();
    // Back to the constructed state, with a new id; a kept connection is closed.
    void Clear();

    int32_t m_method = kHttpGet;
    int32_t m_id = 0;
    int32_t m_state = kHttpIdle; // under the client's lock once queued
    bool m_fCancel = false;      // under the client's lock
    int32_t m_status = -1;       // HTTP status, -1 until read
    uint32_t m_errLast = 0;      // system error of the failing step, 0 when none was recorded
    CStr m_strUrl;
    std::vector<SHttpHeader> m_vheaderRequest;
    std::vector<SHttpHeader> m_vheaderResponse; // appended by each run
    CAry<uint8_t> m_arybBody{MEMK_Ary};
    IHttpSink *m_psink = nullptr;
    PfnHttpDone m_pfnDone = nullptr;
    uintptr_t m_nUser = 0;
    uint8_t m_abFlag[2] = {};
    bool m_fKeepAlive = false;
    CHttpConnection *m_pconn = nullptr; // kept between runs only with keep-alive
    int32_t m_nUnread0 = -1;
    int32_t m_nUnread1 = 0;
    int32_t m_msConnectTimeout = 0; // 0 selects 60000
    int32_t m_msSendTimeout = 0;    // 0 selects 30000
    int32_t m_msReceiveTimeout = 0; // 0 selects 30000
};
