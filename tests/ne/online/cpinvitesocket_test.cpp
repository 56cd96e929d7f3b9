#include "ne/core/base64.h"
#include "ne/core/hashname.h"
#include "ne/core/sha1.h"
#include "ne/online/cpinvitesocket.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/netconfig.h"
#include "ne/online/tnwnet.h"
#include "ne/online/websocket.h"
#include "ne/script/variant.h"
#include "tests/support/loopback/loopback.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The WebSocket client and the invite listener against a WebSocket server inside the test.

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kopText = 1;
constexpr uint8_t kopBinary = 2;
constexpr uint8_t kopClose = 8;
constexpr uint8_t kopPing = 9;
constexpr uint8_t kopPong = 10;

// One server frame, unmasked.
Bytes Frame(bool fFinal, uint8_t opcode, const Bytes &vbPayload, bool fMasked = false)
{
    Bytes vb{uint8_t((fFinal ? 0x80 : 0) | opcode)};
    const size_t cb = vbPayload.size();
    const uint8_t bMask = fMasked ? 0x80 : 0;
    if (cb < 126) {
        vb.push_back(uint8_t(bMask | cb));
    } else if (cb < 65536) {
        vb.insert(vb.end(), {uint8_t(bMask | 126), uint8_t(cb >> 8), uint8_t(cb)});
    } else {
        vb.push_back(uint8_t(bMask | 127));
        for (int i = 7; i >= 0; --i)
            vb.push_back(uint8_t(uint64_t(cb) >> (8 * i)));
    }
    if (fMasked)
        vb.insert(vb.end(), {0, 0, 0, 0});
    vb.insert(vb.end(), vbPayload.begin(), vbPayload.end());
    return vb;
}

Bytes Text(size_t cb, char ch = 'x')
{
    return Bytes(cb, uint8_t(ch));
}

struct SClientFrame
{
    uint8_t opcode;
    bool fMasked;
    Bytes vbPayload;
};

// A WebSocket server on 127.0.0.1, one connection at a time. It answers the upgrade (or
// refuses it as told), sends the frames the test pushes and records the frames the client sends.
class CWsServer
{
public:
    CWsServer()
    {
        m_fd = qmtest::FdListenOnLoopback(4, &m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CWsServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fStop = true;
        }
        m_thread.join();
        close(m_fd);
    }
    uint16_t Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

    // The upgrade answer: "" for a proper one, else the raw text sent instead.
    void SetAnswer(const std::string &str)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strAnswer = str;
    }
    void Push(const Bytes &vb)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dvbSend.push_back(vb);
    }
    // Drops the connection without a close frame.
    void Drop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fDrop = true;
    }
    // Waits for a condition on the server's records, bounded generously for a loaded machine.
    template <typename F> bool FWait(F f)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return f(*this); });
    }
    bool FSawFrame(uint8_t opcode) const
    {
        for (const SClientFrame &frame : m_vframe)
            if (frame.opcode == opcode)
                return true;
        return false;
    }

    std::vector<std::string> m_vstrRequest; // the upgrade requests, headers included
    std::vector<SClientFrame> m_vframe;     // every frame the client sent
    int m_cConnectionEnded = 0;

private:
    void Serve()
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_fStop)
                    return;
            }
            pollfd pfd = {m_fd, POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0)
                continue;
            const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            HandleConnection(fd);
            close(fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_cConnectionEnded;
            m_cv.notify_all();
        }
    }
    void HandleConnection(int fd)
    {
        std::string strRequest;
        char ach[1024];
        while (strRequest.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, ach, sizeof(ach), 0);
            if (n <= 0)
                return;
            strRequest.append(ach, size_t(n));
            if (strRequest[0] == 0x16)
                return; // a TLS handshake: this server speaks plain text only
        }
        std::string strAnswer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vstrRequest.push_back(strRequest);
            strAnswer = m_strAnswer;
            m_fDrop = false;
            m_cv.notify_all();
        }
        if (strAnswer.empty()) {
            const size_t ichKey = strRequest.find("Sec-WebSocket-Key: ");
            const std::string strKey =
                ichKey == std::string::npos
                    ? ""
                    : strRequest.substr(ichKey + 19, strRequest.find("\r\n", ichKey) - ichKey - 19);
            strAnswer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " +
                        Accept(strKey) + "\r\n\r\n";
        }
        send(fd, strAnswer.data(), strAnswer.size(), MSG_NOSIGNAL);
        if (strAnswer.compare(0, 12, "HTTP/1.1 101") != 0)
            return;
        Bytes vbIn;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_fStop || m_fDrop)
                    return;
                while (!m_dvbSend.empty()) {
                    send(fd, m_dvbSend.front().data(), m_dvbSend.front().size(), MSG_NOSIGNAL);
                    m_dvbSend.pop_front();
                }
            }
            pollfd pfd = {fd, POLLIN, 0};
            if (poll(&pfd, 1, 5) <= 0)
                continue;
            uint8_t ab[4096];
            const ssize_t n = recv(fd, ab, sizeof(ab), 0);
            if (n <= 0)
                return;
            vbIn.insert(vbIn.end(), ab, ab + n);
            ReadFrames(&vbIn);
        }
    }
    // Takes the whole frames off the front of the bytes the client sent.
    void ReadFrames(Bytes *pvb)
    {
        for (;;) {
            if (pvb->size() < 2)
                return;
            const bool fMasked = ((*pvb)[1] & 0x80) != 0;
            const size_t cb = (*pvb)[1] & 0x7F; // the client sends control frames only
            const size_t cbHeader = 2 + (fMasked ? 4 : 0);
            if (pvb->size() < cbHeader + cb)
                return;
            SClientFrame frame{uint8_t((*pvb)[0] & 0x0F), fMasked, {}};
            for (size_t i = 0; i < cb; ++i)
                frame.vbPayload.push_back(
                    uint8_t((*pvb)[cbHeader + i] ^ (fMasked ? (*pvb)[2 + (i & 3)] : 0)));
            pvb->erase(pvb->begin(), pvb->begin() + std::ptrdiff_t(cbHeader + cb));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vframe.push_back(frame);
            m_cv.notify_all();
        }
    }
    static std::string Accept(const std::string &strKey)
    {
        const std::string str = strKey + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        SSha1Context ctx;
        uint8_t ab[kcbSha1Digest];
        Sha1Reset(&ctx);
        Sha1Input(&ctx, reinterpret_cast<const uint8_t *>(str.data()), int(str.size()));
        Sha1Result(&ctx, ab);
        char ach[40];
        return std::string(ach, size_t(Base64Encode(kcbSha1Digest, ab, int(sizeof(ach)), ach, true)));
    }

    int m_fd = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_fStop = false;
    bool m_fDrop = false;
    std::string m_strAnswer;
    std::deque<Bytes> m_dvbSend;
    std::thread m_thread;
};

struct SReceived
{
    int32_t bufk;
    int cb;
    bool operator==(const SReceived &) const = default;
};

// Receives until one receive fails; the pieces of each message are summed up into its end (a
// receive may give fewer bytes than are on their way), so each element is one message, one
// close or one piece left open at the end.
std::vector<SReceived> ReceiveAll(CWebSocket *psocket, int cbMax, int cReceiveMax)
{
    std::vector<SReceived> vrcv;
    std::vector<uint8_t> vb(static_cast<size_t>(cbMax));
    bool fOpenPiece = false;
    for (int i = 0; i < cReceiveMax; ++i) {
        SReceived rcv{};
        if (!psocket->FReceive(vb.data(), cbMax, &rcv.cb, &rcv.bufk))
            break;
        if (fOpenPiece && vrcv.back().bufk == (rcv.bufk | 1)) {
            vrcv.back().cb += rcv.cb;
            vrcv.back().bufk = rcv.bufk;
        } else {
            vrcv.push_back(rcv);
        }
        fOpenPiece = rcv.bufk == WSBUFK_Utf8Fragment || rcv.bufk == WSBUFK_BinaryFragment;
    }
    return vrcv;
}

// The upgrade carries the path and the bearer token; pieces of messages come as fragments up to
// their last byte, pings are answered with their payload and never surface, control frames end
// nothing in the middle of a message.
TEST(WebSocket, UpgradesAndReceivesMessagesFragmentsAndControlFrames)
{
    CWsServer server;
    CWebSocket socket;
    ASSERT_TRUE(
        socket.FOpen("127.0.0.1", server.Port(), false, nullptr, "/api/events/invites?userid=7", "tok"));
    EXPECT_EQ(socket.m_statusUpgrade, 101);
    ASSERT_TRUE(server.FWait([](CWsServer &s) { return !s.m_vstrRequest.empty(); }));
    const std::string &strRequest = server.m_vstrRequest[0];
    EXPECT_EQ(strRequest.rfind("GET /api/events/invites?userid=7 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(strRequest.find("\r\nAuthorization: Bearer tok\r\n"), std::string::npos);
    EXPECT_NE(strRequest.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);

    server.Push(Frame(false, kopText, Text(700)));
    server.Push(Frame(true, kopPing, {'p', 'i'})); // between two pieces of one message
    server.Push(Frame(true, 0, Text(600)));
    server.Push(Frame(true, kopBinary, Text(70000)));
    server.Push(Frame(true, kopText, {}));
    server.Push(Frame(true, kopClose, {0x03, 0xE8}));
    server.Push(Frame(true, kopText, {'n'}, true)); // a masked server frame breaks the protocol
    const std::vector<SReceived> vrcv = ReceiveAll(&socket, 65536, 100);
    const std::vector<SReceived> vrcvExpected = {
        {WSBUFK_Utf8Message, 1300},
        {WSBUFK_BinaryMessage, 70000},
        {WSBUFK_Utf8Message, 0},
        {WSBUFK_Close, 0},
    };
    EXPECT_EQ(vrcv, vrcvExpected);
    ASSERT_TRUE(server.FWait([](CWsServer &s) { return s.FSawFrame(kopPong); }));
    EXPECT_TRUE(server.m_vframe[0].fMasked);
    EXPECT_EQ(server.m_vframe[0].vbPayload, (Bytes{'p', 'i'}));

    ASSERT_TRUE(socket.FSendClose(1000));
    ASSERT_TRUE(server.FWait([](CWsServer &s) { return s.FSawFrame(kopClose); }));
    EXPECT_EQ(server.m_vframe.back().vbPayload, (Bytes{0x03, 0xE8}));
}

// An upgrade the server does not grant, or grants without proving it read the key, opens nothing.
TEST(WebSocket, RefusedOrUnprovenUpgradesFail)
{
    const char *const apszAnswer[] = {
        "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
        "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n\r\n",
        "garbage\r\n\r\n",
    };
    CWsServer server;
    for (const char *pszAnswer : apszAnswer) {
        SCOPED_TRACE(pszAnswer);
        server.SetAnswer(pszAnswer);
        CWebSocket socket;
        EXPECT_FALSE(socket.FOpen("127.0.0.1", server.Port(), false, nullptr, "/", ""));
        int cb = 0;
        int32_t bufk = 0;
        uint8_t ab[8];
        EXPECT_FALSE(socket.FReceive(ab, sizeof(ab), &cb, &bufk));
    }
    CWebSocket socket;
    EXPECT_FALSE(socket.FOpen("127.0.0.1", 1, false, nullptr, "/", "")); // nobody listens

    // The listener's roots: a host too long for its buffer, TLS to a plain server.
    EXPECT_FALSE(ConnectInviteSocket("http://" + std::string(256, 'h') + "/api", "t", 1, nullptr, &socket));
    EXPECT_FALSE(ConnectInviteSocket("https://127.0.0.1:" + std::to_string(server.Port()) + "/api", "t", 1,
                                     nullptr, &socket));
    server.SetAnswer("");
    EXPECT_TRUE(ConnectInviteSocket(server.Url() + "api", "t", 1, nullptr, &socket));
}

// The listener, driven the way the frame drives it, against the test server.
class InviteListener : public ::testing::Test
{
protected:
    static constexpr uint64_t kkeyListenerCoop = 0x16EB222BAC4B8271ull;
    static constexpr uint64_t kkeyListener = 0xAE5720E5F7231B09ull;
    static uint64_t KeyMaxRetry() { return uint64_t(HashName("invite_websocket_max_retry")); }

    void SetUp() override
    {
        CCpWebMgr &mgr = *PCpWebMgr();
        mgr.m_strBaseUrl = CStr(m_server.Url().c_str());
        mgr.m_strToken = CStr("bearer-1");
        PTnwNet()->m_fAccountReady = true;
        PTnwNet()->m_accountId = 4242;
        SetSwitch(true);
    }
    void TearDown() override
    {
        m_listener.Stop();
        SetSwitch(false);
        SetMaxRetry(300.0f);
        *PTnwNet() = CTnwNet();
        CCpWebMgr &mgr = *PCpWebMgr();
        mgr.m_strToken = CStr();
        mgr.m_strBaseUrl = CStr();
        ResetInbox();
    }
    static void SetSwitch(bool f)
    {
        CVariant var;
        var.AssignInt(f ? 1 : 0);
        PNetConfigManager()->m_asource[CFGDK_Latest].data.StoreValue(kkeyListener, var);
        PNetConfigManager()->m_asource[CFGDK_Latest].data.StoreValue(kkeyListenerCoop, var);
    }
    static void SetMaxRetry(float dt)
    {
        CVariant var;
        var.AssignFloat(dt);
        PNetConfigManager()->m_asource[CFGDK_Latest].data.StoreValue(KeyMaxRetry(), var);
    }
    // The inbox's poll is answered by nobody here: it is dropped before the next one.
    static void ResetInbox()
    {
        CCpWebMgr &mgr = *PCpWebMgr();
        mgr.m_cQueue = 0;
        mgr.m_iQueueHead = 0;
        for (CCpWebRequest *&preq : mgr.m_apreqQueue)
            preq = nullptr;
        DeleteCpWebRequest(&mgr.m_preqInvitesGet);
        mgr.m_inboxState = CCpWebMgr::kinboxNever;
    }
    bool FStarted() const
    {
        return (m_listener.m_thread.state.load() & ksd::Platform::Thread::s_bStateStarted) != 0;
    }
    bool FConnected()
    {
        return m_server.FWait([](CWsServer &s) { return !s.m_vstrRequest.empty(); });
    }

    CWsServer m_server;
    CCpInviteSocket m_listener;
};

// The first tick with the account ready, a token and the switch on starts the thread and polls
// at once; a text message, even in two pieces, is one event; binary messages are none; turning
// the switch off closes with 1000 and joins in that same tick.
TEST_F(InviteListener, TextMessagesBecomePollsUntilTheSwitchGoesOff)
{
    m_listener.Update();
    EXPECT_TRUE(FStarted());
    EXPECT_EQ(PCpWebMgr()->m_inboxState, CCpWebMgr::kinboxFetching);
    ASSERT_TRUE(FConnected());
    const std::string &strRequest = m_server.m_vstrRequest[0];
    EXPECT_EQ(strRequest.rfind("GET /api/events/invites?userid=4242 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(strRequest.find("\r\nAuthorization: Bearer bearer-1\r\n"), std::string::npos);

    ResetInbox();
    m_listener.m_fEvent = 0;
    // A binary message, then a ping as a marker that the thread has read it.
    m_server.Push(Frame(true, kopBinary, Text(10)));
    m_server.Push(Frame(true, kopPing, {}));
    ASSERT_TRUE(m_server.FWait([](CWsServer &s) { return s.FSawFrame(kopPong); }));
    EXPECT_EQ(m_listener.m_fEvent.load(), 0);

    m_server.Push(Frame(false, kopText, Text(700)));
    m_server.Push(Frame(true, 0, Text(600)));
    for (int i = 0; i < 200 && !m_listener.m_fEvent.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_listener.m_fEvent.load(), 1);
    m_listener.Update();
    EXPECT_EQ(m_listener.m_fEvent.load(), 0);
    EXPECT_EQ(PCpWebMgr()->m_inboxState, CCpWebMgr::kinboxFetching);

    SetSwitch(false);
    m_listener.Update();
    EXPECT_FALSE(FStarted());
    ASSERT_TRUE(m_server.FWait([](CWsServer &s) { return s.FSawFrame(kopClose); }));
    EXPECT_EQ(m_server.m_vframe.back().vbPayload, (Bytes{0x03, 0xE8}));
    EXPECT_EQ(m_listener.m_cFailure.load(), 0);
    EXPECT_TRUE(m_listener.m_strToken.empty()); // not kept once the connection was asked for
}

// Without the account or a token nothing starts; an empty token alone stops nothing.
TEST_F(InviteListener, StartsOnlyWithAccountTokenAndSwitch)
{
    PTnwNet()->m_fAccountReady = false;
    m_listener.Update();
    EXPECT_FALSE(FStarted());
    PTnwNet()->m_fAccountReady = true;
    PCpWebMgr()->m_strToken = CStr();
    m_listener.Update();
    EXPECT_FALSE(FStarted());
    EXPECT_EQ(PCpWebMgr()->m_inboxState, CCpWebMgr::kinboxNever);

    PCpWebMgr()->m_strToken = CStr("bearer-2");
    m_listener.Update();
    ASSERT_TRUE(FStarted());
    ASSERT_TRUE(FConnected());
    PCpWebMgr()->m_strToken = CStr();
    m_listener.Update();
    EXPECT_TRUE(FStarted());
    PTnwNet()->m_fAccountReady = false;
    m_listener.Update();
    EXPECT_FALSE(FStarted());
}

// A refused upgrade, and a connection the server drops, count as failures; the finished thread
// is collected by the next tick and no new one starts before the back-off delay.
TEST_F(InviteListener, FailuresBackOff)
{
    m_server.SetAnswer("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
    m_listener.Update();
    ASSERT_TRUE(FConnected());
    for (int i = 0; i < 200 && !(m_listener.m_thread.state.load() & ksd::Platform::Thread::s_bStateReturned);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_listener.m_cFailure.load(), 1);
    m_listener.Update(); // collects the thread
    EXPECT_FALSE(FStarted());
    m_listener.Update(); // 30 seconds have not passed
    EXPECT_FALSE(FStarted());

    // Started again long enough after: connects, then loses the connection.
    m_server.SetAnswer("");
    m_listener.m_startStamp = 1;
    m_listener.Update();
    ASSERT_TRUE(FStarted());
    ASSERT_TRUE(m_server.FWait([](CWsServer &s) { return s.m_vstrRequest.size() == 2; }));
    m_server.Push(Frame(true, kopPing, {}));
    ASSERT_TRUE(m_server.FWait([](CWsServer &s) { return s.FSawFrame(kopPong); }));
    EXPECT_EQ(m_listener.m_cFailure.load(), 0);
    m_server.Drop();
    for (int i = 0; i < 200 && !(m_listener.m_thread.state.load() & ksd::Platform::Thread::s_bStateReturned);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_listener.m_cFailure.load(), 1);
}

TEST_F(InviteListener, RetryDelaysGrowAndAreCapped)
{
    const std::pair<int32_t, double> acase[] = {{0, 30}, {1, 30}, {2, 45}, {3, 67.5}, {4, 101.25}, {9, 300}};
    for (const auto &[cFailure, dt] : acase)
        EXPECT_DOUBLE_EQ(DtCpRetry(cFailure, KeyMaxRetry()), dt) << cFailure;
    SetMaxRetry(50.0f);
    EXPECT_DOUBLE_EQ(DtCpRetry(3, KeyMaxRetry()), 50.0);
}

} // namespace
