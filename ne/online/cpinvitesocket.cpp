#include "ne/online/cpinvitesocket.h"

#include "ne/core/hashname.h"
#include "ne/core/platform_time.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/httpclient.h"
#include "ne/online/netconfig.h"
#include "ne/online/tnwnet.h"
#include "ne/online/websocket.h"
#include "ne/world/gamemode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The listener's switch in the online configuration, one per game mode.
constexpr uint64_t kkeyListenerCoop = 0x16EB222BAC4B8271ull;
constexpr uint64_t kkeyListener = 0xAE5720E5F7231B09ull;
constexpr uint64_t kcbThreadStack = 64 * 1024;
constexpr int kcbMessageFirst = 1024;
constexpr uint16_t kstatusCloseNormal = 1000;
constexpr size_t kcchHostMax = 255; // the host part must fit a 256-byte buffer

uint64_t KeyMaxRetry()
{
    static const uint64_t s_key = uint64_t(HashName("invite_websocket_max_retry"));
    return s_key;
}

double SecondsSince(int64_t ticks)
{
    return double(ksd::Platform::NsFromTicks(ksd::Platform::MonotonicTicks() - ticks)) / 1e9;
}

} // namespace

CCpInviteSocket *PCpInviteSocket()
{
    static CCpInviteSocket s_cpinvitesocket;
    return &s_cpinvitesocket;
}

CCpInviteSocket::CCpInviteSocket() = default;

CCpInviteSocket::~CCpInviteSocket()
{
    Stop();
    WipeSecretText(&m_strToken);
}

void CCpInviteSocket::JoinThread()
{
    if (m_thread.state.load() & ksd::Platform::Thread::s_bStateStarted)
        m_thread.Join();
}

void CCpInviteSocket::Update()
{
    const bool fEnabled =
        PNetConfigManager()->FIsEnabled(CFGDK_Latest, FIsSagewindMode() ? kkeyListenerCoop : kkeyListener, 0);
    const bool fAccountReady = PTnwNet()->m_fAccountReady;
    CCpWebMgr *pmgr = PCpWebMgr();
    const bool fStarted = (m_thread.state.load() & ksd::Platform::Thread::s_bStateStarted) != 0;
    if (fAccountReady && fEnabled && !pmgr->m_strToken.FEmpty() && !fStarted) {
        if (m_startStamp == 0 || SecondsSince(m_startStamp) > DtCpRetry(m_cFailure.load(), KeyMaxRetry())) {
            m_startStamp = ksd::Platform::MonotonicTicks();
            // The thread reads nothing the main thread may change while it runs.
            m_strRoot = pmgr->StrServiceRoot().Psz();
            WipeSecretText(&m_strToken);
            m_strToken = pmgr->m_strToken.Psz();
            m_userId = PTnwNet()->m_accountId;
            if (CHttpClient *pclient = PHttpClient(); pclient && pclient->PTrust())
                m_ptrust = pclient->PTrust();
            m_fKeepRunning = 1;
            m_thread.Configure(kcbThreadStack, 0, 0, 0, "pushevents");
            m_thread.Start(&CCpInviteSocket::ThreadMain, this);
            pmgr->OnInviteEvent();
        }
    }
    if (!fAccountReady || !fEnabled) {
        Close();
        JoinThread();
    }
    if (m_fEvent.load()) {
        pmgr->OnInviteEvent();
        m_fEvent = 0;
    }
    if (m_thread.state.load() & ksd::Platform::Thread::s_bStateReturned) {
        m_startStamp = ksd::Platform::MonotonicTicks();
        JoinThread();
    }
}

void CCpInviteSocket::Stop()
{
    Close();
    JoinThread();
}

void CCpInviteSocket::Close()
{
    // Cleared first: the woken receive must read as closing, not as a failure.
    m_fKeepRunning = 0;
    // Only the thread writes to its socket (a TLS session takes one writer at a time): it wakes
    // from its receive and sends the close frame before it ends.
    std::lock_guard<std::mutex> lock(m_mutexSocket);
    if (m_psocket)
        m_psocket->Interrupt();
}

int CCpInviteSocket::ThreadMain(void *pvSelf)
{
    auto *pself = static_cast<CCpInviteSocket *>(pvSelf);
    CWebSocket socket;
    const bool fConnected =
        ConnectInviteSocket(pself->m_strRoot, pself->m_strToken, pself->m_userId, pself->m_ptrust, &socket);
    WipeSecretText(&pself->m_strToken);
    if (!fConnected) {
        ++pself->m_cFailure;
    } else {
        {
            std::lock_guard<std::mutex> lock(pself->m_mutexSocket);
            pself->m_psocket = &socket;
            // Closed before the socket was known: it must not stay open.
            if (!pself->m_fKeepRunning.load())
                socket.Interrupt();
        }
        pself->m_cFailure = 0;
        while (pself->m_fKeepRunning.load()) {
            int cbCap = kcbMessageFirst;
            int cb = 0;
            auto *pb = static_cast<uint8_t *>(std::malloc(size_t(cbCap)));
            bool fComplete = false;
            bool fFailed = pb == nullptr;
            while (!fComplete && !fFailed) {
                if (cb == cbCap) {
                    auto *pbNew = static_cast<uint8_t *>(std::realloc(pb, size_t(cbCap) * 2));
                    if (!pbNew) {
                        fFailed = true;
                        break;
                    }
                    pb = pbNew;
                    cbCap *= 2;
                }
                int cbRead = 0;
                int32_t bufk = 0;
                if (!socket.FReceive(pb + cb, cbCap - cb, &cbRead, &bufk)) {
                    // Closing wakes the receive: the message ends there.
                    if (!pself->m_fKeepRunning.load())
                        fComplete = true;
                    else
                        fFailed = true;
                    break;
                }
                if (bufk == WSBUFK_Utf8Message || bufk == WSBUFK_Utf8Fragment) {
                    cb += cbRead;
                    fComplete = bufk == WSBUFK_Utf8Message;
                } else if (bufk != WSBUFK_BinaryFragment) {
                    fComplete = true;
                }
            }
            if (fFailed) {
                ++pself->m_cFailure;
                std::free(pb);
                break;
            }
            // The text itself is not read: any message only means "poll now".
            if (cb > 0)
                pself->m_fEvent = 1;
            std::free(pb);
        }
    }
    pself->Close();
    {
        std::lock_guard<std::mutex> lock(pself->m_mutexSocket);
        if (pself->m_psocket)
            socket.FSendClose(kstatusCloseNormal);
        pself->m_psocket = nullptr;
        socket.Close();
    }
    return 0;
}

bool ConnectInviteSocket(const std::string &strRoot, const std::string &strToken, uint64_t userId,
                         const CHttpTrust *ptrust, CWebSocket *psocket)
{
    SHttpUrl url;
    if (!FParseHttpUrl(strRoot.c_str(), &url) || url.strHost.size() > kcchHostMax)
        return false;
    // The root's own path, when it has one, comes before the listener's.
    std::string strPath = url.strPath == "/" && strRoot.find('/', strRoot.find("//") + 2) == std::string::npos
                              ? std::string()
                              : url.strPath;
    strPath += "/events/invites?userid=" + std::to_string(userId);
    return psocket->FOpen(url.strHost, url.port, url.fSecure, ptrust, strPath, strToken);
}
