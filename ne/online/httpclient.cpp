#include "ne/online/httpclient.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/boot/appcallbacks.h"
#include "ne/core/threadpresets.h"
#include "ne/online/httpconnection.h"
#include "ne/online/httprequest.h"

#include <cstring>
#include <sys/socket.h>

namespace {

constexpr int kiPresetHttp = 12;
constexpr char kszLogChannel[] = "Http";
constexpr char kszCaFileSetting[] = "HttpCaFile";
constexpr char kszUserAgent[] = "QmR Engine";
constexpr char kszMultipartBoundary[] = "------CVHTTPBOUNDARY";
constexpr int32_t kmsConnectDefault = 60000;
constexpr int32_t kmsSendDefault = 30000;
constexpr int32_t kmsReceiveDefault = 30000;
constexpr int kcchLineMax = 8192;     // one status or header line
constexpr int kcchHeadersMax = 65536; // the whole header block
constexpr int kcchChunkLineMax = 256;

constexpr const char *kapszVerb[kcHttpMethod] = {"GET",  "PUT",    "POST",  "POST",
                                                 "POST", "DELETE", "PATCH", "PUT"};

bool FHeaderTextSafe(const CStr &str)
{
    return std::strpbrk(str.Psz(), "\r\n") == nullptr;
}

bool FStatusGoesOn(int32_t status)
{
    return status == 200 || status == 201 || status == 204;
}

bool FEqualNoCase(const char *pszA, const char *pszB)
{
    return strcasecmp(pszA, pszB) == 0;
}

// How the body of a response is delimited.
enum class EBody
{
    None,
    Length,
    Chunked,
    UntilClose,
};

} // namespace

CHttpClient g_httpclient;

CHttpClient *PHttpClient()
{
    return &g_httpclient;
}

bool FParseHttpUrl(const char *pszUrl, SHttpUrl *purl)
{
    // Anything that is not the secure scheme is read as the plain one, unchecked.
    purl->fSecure = std::strncmp(pszUrl, "https://", 8) == 0;
    const size_t cchUrl = std::strlen(pszUrl);
    const size_t ichHost = std::min(cchUrl, size_t(purl->fSecure ? 8 : 7));
    const char *pchHost = pszUrl + ichHost;
    const char *pchSlash = std::strchr(pchHost, '/');
    std::string strHostPort(pchHost, pchSlash ? size_t(pchSlash - pchHost) : std::strlen(pchHost));
    purl->port = purl->fSecure ? 443 : 80;
    const size_t ichColon = strHostPort.find(':');
    if (ichColon != std::string::npos) {
        const std::string strPort = strHostPort.substr(ichColon + 1);
        strHostPort.resize(ichColon);
        if (strPort.empty() || strPort.size() > 5 ||
            strPort.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int port = std::atoi(strPort.c_str());
        if (port < 1 || port > 65535)
            return false;
        purl->port = uint16_t(port);
    }
    purl->strHost = strHostPort;

    // The path starts at the first "/" that does not begin "//".
    const char *pch = pszUrl;
    purl->strPath.clear();
    while ((pch = std::strchr(pch, '/')) != nullptr) {
        if (pch[1] == '/') {
            pch += 2;
            continue;
        }
        purl->strPath = pch;
        break;
    }
    if (purl->strPath.empty())
        purl->strPath = "/";
    return !purl->strHost.empty();
}

void ParseRawHttpHeaders(const char *pszRaw, std::vector<SHttpHeader> *pvheader)
{
    const char *pch = pszRaw;
    while (*pch && *pch != '\n') // the status line
        ++pch;
    for (;;) {
        while (*pch == '\t' || *pch == '\n' || *pch == '\r' || *pch == ' ')
            ++pch;
        if (!*pch)
            return;
        const char *pchName = pch;
        while (*pch && *pch != ':' && *pch != '\r' && *pch != '\n')
            ++pch;
        if (*pch != ':')
            continue; // a line without a colon names nothing
        const char *pchNameEnd = pch;
        while (*pch == '\t' || *pch == ' ' || *pch == ':')
            ++pch;
        const char *pchValue = pch;
        while (*pch && *pch != '\r' && *pch != '\n')
            ++pch;
        pvheader->push_back(
            {CStr(pchName, uint64_t(pchNameEnd - pchName)), CStr(pchValue, uint64_t(pch - pchValue))});
    }
}

CHttpClient::CHttpClient()
{
    for (SWorker &worker : m_aworker) {
        ConfigurePlatformThread(&worker.m_thread, kiPresetHttp);
        worker.m_pclient = this;
    }
}

CHttpClient::~CHttpClient()
{
    if (!m_fOpen)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutexWorker);
        m_fStop = true;
    }
    m_cvWorker.notify_all();
    for (SWorker &worker : m_aworker)
        worker.m_thread.Join();
}

void CHttpClient::Open()
{
    if (m_fOpen)
        return;
    if (m_strCaFile.empty() && qv::FServicesCreated()) {
        if (qv::IQvSettings *psettings = qv::GetSettings())
            psettings->GetString(kszCaFileSetting, qv::kSectionRoot, &m_strCaFile);
    }
    m_ptrust = std::make_unique<CHttpTrust>();
    if (!m_ptrust->FLoad(m_strCaFile.c_str()))
        qv::LogChannel(kszLogChannel, "Trusted certificates did not all load (extra file \"%s\")",
                       m_strCaFile.c_str());
    for (SWorker &worker : m_aworker)
        worker.m_thread.Start(WorkerMain, &worker);
    std::lock_guard<std::mutex> lock(m_mutexWorker);
    m_fOpen = true;
}

bool CHttpClient::Enqueue(int32_t iWorker, CHttpRequest *preq)
{
    {
        std::unique_lock<std::mutex> lock(m_mutexWorker);
        if (iWorker >= 0 && iWorker < s_cWorker && m_fOpen) {
            SWorker &worker = m_aworker[iWorker];
            if (worker.m_cRing < s_cRing) {
                worker.m_apreqRing[(worker.m_iHead + worker.m_cRing) % s_cRing] = preq;
                ++worker.m_cRing;
                preq->m_state = kHttpQueued;
                lock.unlock();
                m_cvWorker.notify_all();
                return true;
            }
        }
    }
    // Nothing will ever run it: its owner hears so now instead of waiting forever.
    Complete(nullptr, preq, kHttpFailed);
    return false;
}

void CHttpClient::Cancel(int32_t id)
{
    CHttpRequest *preqTaken = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutexWorker);
        for (SWorker &worker : m_aworker) {
            if (worker.m_preqCur && worker.m_preqCur->m_id == id) {
                worker.m_preqCur->m_fCancel = true;
                // The worker may be blocked on the socket: shutting it down ends the wait. The
                // worker closes the socket only after clearing m_fdCur under this lock.
                if (worker.m_fdCur >= 0)
                    shutdown(worker.m_fdCur, SHUT_RDWR);
                return;
            }
            for (int i = 0; i < worker.m_cRing; ++i) {
                CHttpRequest *preq = worker.m_apreqRing[(worker.m_iHead + i) % s_cRing];
                if (preq->m_id != id)
                    continue;
                for (int j = i; j + 1 < worker.m_cRing; ++j)
                    worker.m_apreqRing[(worker.m_iHead + j) % s_cRing] =
                        worker.m_apreqRing[(worker.m_iHead + j + 1) % s_cRing];
                --worker.m_cRing;
                preq->m_fCancel = true;
                preqTaken = preq;
                break;
            }
            if (preqTaken)
                break;
        }
    }
    if (preqTaken)
        Complete(nullptr, preqTaken, kHttpCancelled);
}

void CHttpClient::Complete(SWorker *pworker, CHttpRequest *preq, int32_t state)
{
    const CStr strUrl = preq->m_strUrl; // the callback may reset or clear the record
    {
        std::lock_guard<std::mutex> lock(m_mutexWorker);
        if (pworker && pworker->m_preqCur == preq)
            pworker->m_preqCur = nullptr;
        preq->m_state = state;
    }
    if (preq->m_pfnDone)
        preq->m_pfnDone(preq->m_nUser, preq);
}

bool CHttpClient::FCancelled(CHttpRequest *preq)
{
    std::lock_guard<std::mutex> lock(m_mutexWorker);
    return preq->m_fCancel;
}

bool CHttpClient::FRunning()
{
    return !m_fStop && PAppCallbacks()->m_fRun != 0;
}

int CHttpClient::WorkerMain(void *pvWorker)
{
    auto *pworker = static_cast<SWorker *>(pvWorker);
    CHttpClient *pclient = pworker->m_pclient;
    for (;;) {
        std::unique_lock<std::mutex> lock(pclient->m_mutexWorker);
        if (pworker->m_cRing == 0 && pclient->FRunning())
            pclient->m_cvWorker.wait(lock);
        if (!pclient->FRunning())
            return 0;
        if (pworker->m_cRing == 0)
            continue;
        CHttpRequest *preq = pworker->m_apreqRing[pworker->m_iHead];
        pworker->m_iHead = (pworker->m_iHead + 1) % s_cRing;
        --pworker->m_cRing;
        pworker->m_preqCur = preq;
        preq->m_state = kHttpRunning;
        lock.unlock();
        const int32_t state = pclient->RunRequest(pworker, preq);
        pclient->Complete(pworker, preq, state);
    }
}

int32_t CHttpClient::RunRequest(SWorker *pworker, CHttpRequest *preq)
{
    bool fBodyStage = false;
    bool fReusable = false;
    int32_t state = kHttpFailed;
    IHttpSink *psink = preq->m_psink;

    // Every step below first checks for a cancel; "break" leaves with the state so far.
    do {
        if (FCancelled(preq)) {
            state = kHttpCancelled;
            break;
        }
        // Connect.
        SHttpUrl url;
        if (!FParseHttpUrl(preq->m_strUrl.Psz(), &url)) {
            preq->m_errLast = uint32_t(EINVAL);
            break;
        }
        if (preq->m_pconn &&
            (!preq->m_pconn->FMatches(url.strHost, url.port, url.fSecure) || !preq->m_pconn->FIdleAlive())) {
            delete preq->m_pconn;
            preq->m_pconn = nullptr;
        }
        if (!preq->m_pconn) {
            auto *pconn = new CHttpConnection;
            const uint32_t err =
                pconn->Connect(url.strHost, url.port, url.fSecure, m_ptrust.get(),
                               preq->m_msConnectTimeout ? preq->m_msConnectTimeout : kmsConnectDefault,
                               preq->m_msSendTimeout ? preq->m_msSendTimeout : kmsSendDefault,
                               preq->m_msReceiveTimeout ? preq->m_msReceiveTimeout : kmsReceiveDefault);
            if (err != 0) {
                delete pconn;
                preq->m_errLast = err;
                break;
            }
            preq->m_pconn = pconn;
        }
        CHttpConnection *pconn = preq->m_pconn;
        {
            std::lock_guard<std::mutex> lock(m_mutexWorker);
            pworker->m_fdCur = pconn->Fd();
            if (preq->m_fCancel) // cancelled while connecting: nothing has shut the socket
                shutdown(pworker->m_fdCur, SHUT_RDWR);
        }

        // Open and headers: the request head is built in full before anything is sent.
        if (FCancelled(preq)) {
            state = kHttpCancelled;
            break;
        }
        const int method = preq->m_method >= 0 && preq->m_method < kcHttpMethod ? preq->m_method : kHttpGet;
        std::string strHead =
            std::string(kapszVerb[method]) + " " + url.strPath + " HTTP/1.1\r\nHost: " + url.strHost;
        if (url.port != (url.fSecure ? 443 : 80))
            strHead += ":" + std::to_string(url.port);
        strHead += std::string("\r\nUser-Agent: ") + kszUserAgent + "\r\n";
        if (!preq->m_fKeepAlive)
            strHead += "Connection: close\r\n";
        bool fHeadersOk = FHeaderTextSafe(CStr(url.strPath.c_str()));
        for (const SHttpHeader &header : preq->m_vheaderRequest) {
            // A value that would end the line could smuggle further headers in.
            fHeadersOk = fHeadersOk && FHeaderTextSafe(header.strName) && FHeaderTextSafe(header.strValue) &&
                         !header.strName.FEmpty();
            strHead += std::string(header.strName.Psz()) + ": " + header.strValue.Psz() + "\r\n";
        }
        if (method == kHttpPostMultipart)
            strHead +=
                std::string("Content-Type: multipart/form-data; boundary=") + kszMultipartBoundary + "\r\n";
        const int cbBody = preq->m_arybBody.C();
        if (cbBody > 0 || method != kHttpGet)
            strHead += "Content-Length: " + std::to_string(cbBody) + "\r\n";
        strHead += "\r\n";
        if (!fHeadersOk)
            break;

        // Send: the head with the first piece, then the other pieces in order.
        if (FCancelled(preq)) {
            state = kHttpCancelled;
            break;
        }
        const int cbFirst = std::min(cbBody, s_cbSendPiece);
        strHead.append(reinterpret_cast<const char *>(preq->m_arybBody.m_pv), size_t(cbFirst));
        bool fSent = pconn->FSend(reinterpret_cast<const uint8_t *>(strHead.data()), int(strHead.size()));
        bool fCancelledSend = false;
        for (int ib = cbFirst; fSent && ib < cbBody; ib += s_cbSendPiece) {
            if (FCancelled(preq)) {
                fCancelledSend = true;
                break;
            }
            fSent = pconn->FSend(preq->m_arybBody.m_pv + ib, std::min(cbBody - ib, s_cbSendPiece));
        }
        if (fCancelledSend) {
            state = kHttpCancelled;
            break;
        }
        if (!fSent)
            break;

        // Response: the status, skipping interim answers.
        if (FCancelled(preq)) {
            state = kHttpCancelled;
            break;
        }
        std::string strRaw;
        std::string strLine;
        bool fHead = true;
        for (;;) {
            strRaw.clear();
            if (!pconn->FReadLine(&strLine, kcchLineMax)) {
                fHead = false;
                break;
            }
            int status = -1;
            if (std::sscanf(strLine.c_str(), "HTTP/%*d.%*d %d", &status) != 1 || status < 100 ||
                status > 999) {
                fHead = false;
                break;
            }
            strRaw = strLine + "\r\n";
            for (;;) {
                if (!pconn->FReadLine(&strLine, kcchLineMax) ||
                    int(strRaw.size() + strLine.size()) > kcchHeadersMax) {
                    fHead = false;
                    break;
                }
                if (strLine.empty())
                    break;
                strRaw += strLine + "\r\n";
            }
            preq->m_status = status;
            if (!fHead || status >= 200)
                break;
        }
        if (!fHead) {
            preq->m_errLast = pconn->ErrLast() ? pconn->ErrLast() : uint32_t(EPROTO);
            break;
        }
        if (!FStatusGoesOn(preq->m_status))
            break;

        // Response headers, and from them how the body ends.
        std::vector<SHttpHeader> vheader;
        ParseRawHttpHeaders(strRaw.c_str(), &vheader);
        EBody body = EBody::UntilClose;
        int64_t cbLeft = 0;
        bool fServerCloses = false;
        for (const SHttpHeader &header : vheader) {
            if (FEqualNoCase(header.strName.Psz(), "Connection") &&
                strcasestr(header.strValue.Psz(), "close"))
                fServerCloses = true;
            if (FEqualNoCase(header.strName.Psz(), "Transfer-Encoding") &&
                strcasestr(header.strValue.Psz(), "chunked"))
                body = EBody::Chunked;
            else if (FEqualNoCase(header.strName.Psz(), "Content-Length") && body != EBody::Chunked) {
                char *pchEnd = nullptr;
                cbLeft = std::strtoll(header.strValue.Psz(), &pchEnd, 10);
                body = cbLeft >= 0 && pchEnd && *pchEnd == 0 ? EBody::Length : EBody::UntilClose;
            }
        }
        if (preq->m_status == 204)
            body = EBody::None;
        preq->m_vheaderResponse.insert(preq->m_vheaderResponse.end(), vheader.begin(), vheader.end());
        if (!psink) {
            fReusable = !fServerCloses && (body == EBody::None || (body == EBody::Length && cbLeft == 0));
            state = kHttpDone;
            break;
        }
        if (psink->Begin() < 0)
            break;

        // Body, in slices of the worker's buffer.
        fBodyStage = true;
        bool fOk = true;
        bool fEnd = body == EBody::None || (body == EBody::Length && cbLeft == 0);
        while (fOk && !fEnd) {
            if (FCancelled(preq)) {
                state = kHttpCancelled;
                fOk = false;
                break;
            }
            if (body == EBody::Chunked && cbLeft == 0) {
                std::string strSize;
                fOk = pconn->FReadLine(&strSize, kcchChunkLineMax);
                char *pchEnd = nullptr;
                cbLeft = fOk ? std::strtoll(strSize.c_str(), &pchEnd, 16) : 0;
                fOk = fOk && pchEnd != strSize.c_str() && cbLeft >= 0;
                if (fOk && cbLeft == 0) {
                    // The last chunk: the trailer runs to an empty line.
                    do
                        fOk = pconn->FReadLine(&strSize, kcchLineMax);
                    while (fOk && !strSize.empty());
                    fEnd = true;
                }
                if (!fOk)
                    preq->m_errLast = pconn->ErrLast() ? pconn->ErrLast() : uint32_t(EPROTO);
                continue;
            }
            int cbWant = s_cbWorkerBuffer;
            if (body != EBody::UntilClose)
                cbWant = int(std::min<int64_t>(cbLeft, s_cbWorkerBuffer));
            const int cb = pconn->Recv(pworker->m_abBuffer, cbWant);
            if (cb < 0 || (cb == 0 && body != EBody::UntilClose)) {
                preq->m_errLast = cb < 0 ? pconn->ErrLast() : uint32_t(ECONNRESET);
                fOk = false;
                break;
            }
            if (cb == 0) {
                fEnd = true;
                break;
            }
            if (!psink->Write(cb, pworker->m_abBuffer)) {
                fOk = false;
                break;
            }
            cbLeft -= cb;
            if (body == EBody::Length && cbLeft == 0)
                fEnd = true;
            if (body == EBody::Chunked && cbLeft == 0) {
                std::string strCrLf;
                fOk = pconn->FReadLine(&strCrLf, 2) && strCrLf.empty();
            }
        }
        if (!fOk || !fEnd)
            break;
        psink->End(0);
        fReusable = !fServerCloses && body != EBody::UntilClose;
        state = kHttpDone;
    } while (false);

    if (fBodyStage)
        psink->Finish();
    {
        std::lock_guard<std::mutex> lock(m_mutexWorker);
        pworker->m_fdCur = -1;
        // A step that failed because the cancel shut the socket ends as cancelled.
        if (state != kHttpDone && preq->m_fCancel)
            state = kHttpCancelled;
    }
    if (preq->m_pconn && !(state == kHttpDone && preq->m_fKeepAlive && fReusable)) {
        delete preq->m_pconn;
        preq->m_pconn = nullptr;
    }
    return state;
}
