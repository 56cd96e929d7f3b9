#include "ne/online/httprequest.h"

#include "ne/file/wholefile.h"
#include "ne/online/httpconnection.h"

#include <atomic>

namespace {

constexpr int kcbMemorySinkStart = 500;

std::atomic<int32_t> s_idNext{0}; // request ids, unique across threads

} // namespace

int32_t CHttpMemorySink::Begin()
{
    m_aryb.m_c = 0;
    if (m_aryb.m_cAlloc < kcbMemorySinkStart)
        m_aryb.Reserve(kcbMemorySinkStart);
    return 0;
}

bool CHttpMemorySink::Write(int32_t cb, const uint8_t *pb)
{
    if (m_cbMax > 0 && int64_t(m_aryb.C()) + cb > m_cbMax)
        return false;
    m_aryb.AppendBytes(cb, pb);
    return true;
}

void CHttpMemorySink::End(int32_t)
{
    if (!m_strFile.FEmpty())
        WriteWholeFile(m_strFile.Psz(), m_aryb.m_pv, uint64_t(m_aryb.C()), true);
}

CHttpRequest::CHttpRequest() : m_id(s_idNext.fetch_add(1)) {}

CHttpRequest::~CHttpRequest()
{
    delete m_pconn;
}

void CHttpRequest::Reset()
{
    m_state = kHttpIdle;
    m_fCancel = false;
    m_status = -1;
    m_vheaderResponse.clear();
    m_id = s_idNext.fetch_add(1);
}

void CHttpRequest::Clear()
{
    Reset();
    m_method = kHttpGet;
    m_strUrl = CStr();
    m_vheaderRequest.clear();
    m_arybBody.Free();
    m_psink = nullptr;
    m_pfnDone = nullptr;
    m_nUser = 0;
    m_abFlag[0] = m_abFlag[1] = 0;
    m_fKeepAlive = false;
    // The record no longer names its connection; ours is an object, so it is closed here rather
    // than left behind.
    delete m_pconn;
    m_pconn = nullptr;
    m_errLast = 0;
    m_nUnread0 = -1;
    m_nUnread1 = 0;
    m_msConnectTimeout = m_msSendTimeout = m_msReceiveTimeout = 0;
}
