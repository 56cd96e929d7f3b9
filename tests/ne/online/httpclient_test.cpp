#include "ne/online/httpclient.h"
#include "ne/online/httprequest.h"
#include "tests/support/loopback/loopback.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

using qmtest::CLoopbackServer;
using qmtest::SLoopbackReply;

namespace {

// Counts completions and keeps their order.
struct SCompletions
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int32_t> vid;

    static void OnDone(uintptr_t nUser, CHttpRequest *preq)
    {
        auto *pself = reinterpret_cast<SCompletions *>(nUser);
        std::lock_guard<std::mutex> lock(pself->mutex);
        pself->vid.push_back(preq->m_id);
        pself->cv.notify_all();
    }
    bool FWait(size_t c)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return vid.size() >= c; });
    }
};

// Writes down every call the client makes of it.
class CRecordingSink : public IHttpSink
{
public:
    int32_t Begin() override
    {
        m_strCalls += "Begin ";
        return 0;
    }
    bool Write(int32_t cb, const uint8_t *pb) override
    {
        m_strBody.append(reinterpret_cast<const char *>(pb), size_t(cb));
        ++m_cWrite;
        return true;
    }
    void End(int32_t n) override { m_strCalls += "End" + std::to_string(n) + " "; }
    void Finish() override { m_strCalls += "Finish"; }

    std::string m_strCalls;
    std::string m_strBody;
    int m_cWrite = 0;
};

class HttpClientTest : public testing::Test
{
protected:
    void Open(const std::string &strCaFile = std::string())
    {
        m_client.m_strCaFile = strCaFile;
        m_client.Open();
        ASSERT_TRUE(m_client.m_fOpen);
    }
    void Prepare(CHttpRequest *preq, const std::string &strUrl, IHttpSink *psink = nullptr)
    {
        preq->m_strUrl = CStr(strUrl.c_str());
        preq->m_psink = psink;
        preq->m_pfnDone = SCompletions::OnDone;
        preq->m_nUser = reinterpret_cast<uintptr_t>(&m_done);
    }
    // Runs one request on worker 0 to its end.
    void Run(CHttpRequest *preq)
    {
        const size_t c = m_done.vid.size();
        ASSERT_TRUE(m_client.Enqueue(0, preq));
        ASSERT_TRUE(m_done.FWait(c + 1));
    }

    SCompletions m_done;
    CHttpClient m_client;
};

SLoopbackReply Reply(int status, const std::string &strBody = std::string(), bool fChunked = false,
                     bool fNoLength = false)
{
    SLoopbackReply reply;
    reply.status = status;
    reply.strBody = strBody;
    reply.fChunked = fChunked;
    reply.cbChunk = 777;
    reply.fNoLength = fNoLength;
    return reply;
}

std::string Repeated(size_t cb)
{
    std::string str(cb, '\0');
    for (size_t i = 0; i < cb; ++i)
        str[i] = char('a' + i % 23);
    return str;
}

} // namespace

TEST(HttpUrl, HostPortSchemeAndPath)
{
    struct
    {
        const char *pszUrl;
        bool fOk;
        const char *pszHost;
        uint16_t port;
        bool fSecure;
        const char *pszPath;
    } acase[] = {
        {"http://config.example.invalid:8080/a/b?x=1", true, "config.example.invalid", 8080, false,
         "/a/b?x=1"},
        {"https://config.example.invalid/wispen.data", true, "config.example.invalid", 443, true,
         "/wispen.data"},
        {"http://host", true, "host", 80, false, "/"},
        {"HTTPS://host/", false, "", 0, false, ""}, // the scheme is compared as written
        {"http://host:0/", false, "", 0, false, ""},
        {"http://host:65536/", false, "", 0, false, ""},
        {"http://host:80x/", false, "", 0, false, ""},
        {"https://:443/", false, "", 0, false, ""},
    };
    for (const auto &c : acase) {
        SHttpUrl url;
        ASSERT_EQ(FParseHttpUrl(c.pszUrl, &url), c.fOk) << c.pszUrl;
        if (!c.fOk)
            continue;
        EXPECT_EQ(url.strHost, c.pszHost) << c.pszUrl;
        EXPECT_EQ(url.port, c.port) << c.pszUrl;
        EXPECT_EQ(url.fSecure, c.fSecure) << c.pszUrl;
        EXPECT_EQ(url.strPath, c.pszPath) << c.pszUrl;
    }
}

TEST(HttpHeaders, RawBlockBecomesPairs)
{
    std::vector<SHttpHeader> vheader;
    ParseRawHttpHeaders("HTTP/1.1 200 OK\r\nContent-Type:  text/plain\r\nX-Empty:\r\nno colon here\r\n"
                        "X-Tab:\tv:w\r\n\r\n",
                        &vheader);
    ASSERT_EQ(vheader.size(), 3u);
    EXPECT_STREQ(vheader[0].strName.Psz(), "Content-Type");
    EXPECT_STREQ(vheader[0].strValue.Psz(), "text/plain");
    EXPECT_STREQ(vheader[1].strName.Psz(), "X-Empty");
    EXPECT_STREQ(vheader[1].strValue.Psz(), "");
    EXPECT_STREQ(vheader[2].strName.Psz(), "X-Tab");
    EXPECT_STREQ(vheader[2].strValue.Psz(), "v:w");
}

// The ways a response can end, each received whole through the sink.
TEST_F(HttpClientTest, ResponsesOfEveryFramingComeThroughTheSink)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    Open();
    const std::string strLong = Repeated(5000);
    struct
    {
        const char *pszCase;
        SLoopbackReply reply;
        int32_t state;
        int32_t status;
        const char *pszCalls;
        std::string strBody;
    } acase[] = {
        {"sized", Reply(200, strLong), kHttpDone, 200, "Begin End0 Finish", strLong},
        {"chunked", Reply(201, strLong, true), kHttpDone, 201, "Begin End0 Finish", strLong},
        {"until close", Reply(200, strLong, false, true), kHttpDone, 200, "Begin End0 Finish", strLong},
        {"204 with a sink", Reply(204), kHttpDone, 204, "Begin End0 Finish", ""},
        {"404", Reply(404, "missing"), kHttpFailed, 404, "", ""},
    };
    for (auto &c : acase) {
        server.Push(c.reply);
        CRecordingSink sink;
        CHttpRequest req;
        Prepare(&req, server.Url("/data"), &sink);
        Run(&req);
        EXPECT_EQ(req.m_state, c.state) << c.pszCase;
        EXPECT_EQ(req.m_status, c.status) << c.pszCase;
        EXPECT_EQ(req.m_errLast, 0u) << c.pszCase;
        EXPECT_EQ(sink.m_strCalls, c.pszCalls) << c.pszCase;
        EXPECT_EQ(sink.m_strBody, c.strBody) << c.pszCase;
        // Slices never exceed the worker's buffer.
        EXPECT_GE(sink.m_cWrite, int(c.strBody.size() + 511) / 512) << c.pszCase;
    }
}

TEST_F(HttpClientTest, RequestCarriesMethodHeadersAndWholeBody)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    Open();
    for (size_t cb : {size_t(0), size_t(8192), size_t(8193), size_t(70000)}) {
        CHttpRequest req;
        Prepare(&req, server.Url("/upload?n=" + std::to_string(cb)));
        req.m_method = kHttpPostMultipart;
        req.m_vheaderRequest.push_back({CStr("X-Sig"), CStr("abc")});
        const std::string strBody = Repeated(cb);
        req.m_arybBody.AppendBytes(int(cb), strBody.data());
        Run(&req);
        EXPECT_EQ(req.m_state, kHttpDone) << cb;
        const qmtest::SLoopbackSeen seen = server.Seen().back();
        EXPECT_EQ(seen.strMethod, "POST");
        EXPECT_EQ(seen.strTarget, "/upload?n=" + std::to_string(cb));
        EXPECT_EQ(seen.strBody, strBody) << cb;
        ASSERT_NE(seen.PHeader("X-Sig"), nullptr);
        EXPECT_EQ(*seen.PHeader("X-Sig"), "abc");
        ASSERT_NE(seen.PHeader("Content-Type"), nullptr);
        EXPECT_EQ(*seen.PHeader("Content-Type"), "multipart/form-data; boundary=------CVHTTPBOUNDARY");
    }
}

TEST_F(HttpClientTest, EmptyResponseHeaderValueIsKept)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    Open();
    SLoopbackReply reply = Reply(200, "ok");
    reply.vheader = {{"X-Empty", ""}, {"X-Full", "yes"}};
    server.Push(reply);
    CHttpRequest req;
    Prepare(&req, server.Url("/"));
    Run(&req);
    ASSERT_EQ(req.m_state, kHttpDone);
    bool fEmpty = false;
    for (const SHttpHeader &header : req.m_vheaderResponse)
        fEmpty = fEmpty || (std::string(header.strName.Psz()) == "X-Empty" && header.strValue.FEmpty());
    EXPECT_TRUE(fEmpty);
}

// A busy worker with a full ring refuses the fifth; a queued request cancelled leaves at once
// and the others run in their order.
TEST_F(HttpClientTest, FullRingRefusesAndQueuedCancelKeepsOrder)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    server.SetHandler([](const qmtest::SLoopbackSeen &seen) {
        SLoopbackReply reply;
        reply.msDelay = seen.strTarget == "/slow" ? 400 : 0;
        return reply;
    });
    Open();
    CHttpRequest reqSlow;
    Prepare(&reqSlow, server.Url("/slow"));
    ASSERT_TRUE(m_client.Enqueue(0, &reqSlow));
    for (int i = 0; i < 200 && server.CSeen() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.CSeen(), 1);

    CHttpRequest areq[5];
    for (int i = 0; i < 5; ++i)
        Prepare(&areq[i], server.Url("/q" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_client.Enqueue(0, &areq[i]));
    EXPECT_FALSE(m_client.Enqueue(0, &areq[4]));
    EXPECT_EQ(areq[4].m_state, kHttpFailed); // completed at once, never left waiting
    EXPECT_EQ(m_done.vid.size(), 1u);

    m_client.Cancel(areq[1].m_id);
    EXPECT_EQ(areq[1].m_state, kHttpCancelled);
    m_client.Cancel(123456789); // nobody's id
    ASSERT_TRUE(m_done.FWait(6));
    for (int i : {0, 2, 3})
        EXPECT_EQ(areq[i].m_state, kHttpDone) << i;
    std::vector<std::string> vstrTarget;
    for (const auto &seen : server.Seen())
        vstrTarget.push_back(seen.strTarget);
    EXPECT_EQ(vstrTarget, (std::vector<std::string>{"/slow", "/q0", "/q2", "/q3"}));
}

// A request waiting for the server's answer, over plain or TLS, ends as cancelled when it is
// cancelled, while the server still holds its answer back.
TEST_F(HttpClientTest, RunningRequestCancelledEndsWithoutTheServer)
{
    for (bool fTls : {false, true}) {
        SCOPED_TRACE(fTls);
        CLoopbackServer server(fTls);
        ASSERT_TRUE(server.FStarted());
        std::promise<void> release, seen;
        std::shared_future<void> futRelease = release.get_future().share();
        std::future<void> futSeen = seen.get_future();
        server.SetHandler([futRelease, &seen](const qmtest::SLoopbackSeen &) {
            seen.set_value();
            futRelease.wait();
            return SLoopbackReply();
        });
        CHttpClient client;
        client.m_strCaFile = server.CaFile();
        client.Open();
        SCompletions done;
        CHttpRequest req;
        req.m_strUrl = CStr(server.Url("/held").c_str());
        req.m_pfnDone = SCompletions::OnDone;
        req.m_nUser = reinterpret_cast<uintptr_t>(&done);
        ASSERT_TRUE(client.Enqueue(1, &req));
        const bool fSeen = futSeen.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        client.Cancel(req.m_id);
        const bool fEnded = done.FWait(1);
        EXPECT_TRUE(fSeen);
        release.set_value();
        ASSERT_TRUE(fEnded);
        EXPECT_EQ(req.m_state, kHttpCancelled);
    }
}

TEST_F(HttpClientTest, UnopenedClientFailsRequestsAtOnce)
{
    CHttpRequest req;
    Prepare(&req, "http://localhost:1/");
    EXPECT_FALSE(m_client.Enqueue(0, &req));
    EXPECT_EQ(req.m_state, kHttpFailed);
    EXPECT_EQ(m_done.vid.size(), 1u);
}

TEST_F(HttpClientTest, TlsNeedsAVerifiedServer)
{
    CLoopbackServer server(true);
    ASSERT_TRUE(server.FStarted());
    server.SetDefault(Reply(200, "secret"));
    {
        CHttpClient clientTrusting;
        clientTrusting.m_strCaFile = server.CaFile();
        clientTrusting.Open();
        CHttpMemorySink sink;
        CHttpRequest req;
        Prepare(&req, server.Url("/tls"), &sink);
        ASSERT_TRUE(clientTrusting.Enqueue(2, &req));
        ASSERT_TRUE(m_done.FWait(1));
        EXPECT_EQ(req.m_state, kHttpDone);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(sink.m_aryb.m_pv), size_t(sink.m_aryb.C())),
                  "secret");
    }
    // Without the test CA the server's certificate does not verify and nothing is read.
    Open();
    CHttpMemorySink sink;
    CHttpRequest req;
    Prepare(&req, server.Url("/tls"), &sink);
    Run(&req);
    EXPECT_EQ(req.m_state, kHttpFailed);
    EXPECT_NE(req.m_errLast, 0u);
    EXPECT_EQ(req.m_status, -1);
    EXPECT_EQ(server.CSeen(), 1);
}

TEST_F(HttpClientTest, TransportAndInputFailures)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    const uint16_t portClosed = [] {
        CLoopbackServer serverGone;
        return serverGone.Port();
    }();
    Open();
    server.SetDefault(Reply(200, Repeated(3000)));

    // A refused connection records the system's error.
    CHttpRequest req;
    Prepare(&req, "http://127.0.0.1:" + std::to_string(portClosed) + "/");
    Run(&req);
    EXPECT_EQ(req.m_state, kHttpFailed);
    EXPECT_EQ(req.m_errLast, uint32_t(ECONNREFUSED));

    // A host of the reserved domain fails without a resolver being asked.
    req.Clear();
    Prepare(&req, "https://config.example.invalid/wispenconfig_7.data");
    Run(&req);
    EXPECT_EQ(req.m_state, kHttpFailed);
    EXPECT_EQ(req.m_errLast, uint32_t(EHOSTUNREACH));

    // A header that would end its line is never sent.
    req.Clear();
    Prepare(&req, server.Url("/inject"));
    req.m_vheaderRequest.push_back({CStr("X-A"), CStr("1\r\nX-Injected: 1")});
    Run(&req);
    EXPECT_EQ(req.m_state, kHttpFailed);
    EXPECT_EQ(server.CSeen(), 0);

    // A body over the sink's cap fails the request instead of growing without bound.
    CHttpMemorySink sink;
    sink.m_cbMax = 2048;
    req.Clear();
    Prepare(&req, server.Url("/big"), &sink);
    Run(&req);
    EXPECT_EQ(req.m_state, kHttpFailed);
    EXPECT_EQ(req.m_status, 200);
}

TEST_F(HttpClientTest, MemorySinkWritesItsFile)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    Open();
    server.Push(Reply(200, "file body"));
    const std::string strPath = testing::TempDir() + "/http_sink_file.bin";
    CHttpMemorySink sink;
    sink.m_strFile = CStr(strPath.c_str());
    CHttpRequest req;
    Prepare(&req, server.Url("/f"), &sink);
    Run(&req);
    ASSERT_EQ(req.m_state, kHttpDone);
    std::FILE *pfile = std::fopen(strPath.c_str(), "rb");
    ASSERT_NE(pfile, nullptr);
    char sz[32] = {};
    const size_t cb = std::fread(sz, 1, sizeof(sz), pfile);
    std::fclose(pfile);
    std::remove(strPath.c_str());
    EXPECT_EQ(std::string(sz, cb), "file body");
}

// A kept connection serves the next run of the request; once the server has closed it, or said
// it will, the next run connects afresh.
TEST_F(HttpClientTest, KeepAliveReusesTheConnectionWhileTheServerKeepsIt)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    Open();
    SLoopbackReply replyKeep = Reply(200, "kept");
    replyKeep.fKeepOpen = true;
    server.Push(replyKeep);
    server.Push(Reply(200, "closing"));
    server.Push(Reply(200, "fresh"));
    CHttpMemorySink sink;
    CHttpRequest req;
    Prepare(&req, server.Url("/k"), &sink);
    req.m_fKeepAlive = true;
    for (const char *pszBody : {"kept", "closing", "fresh"}) {
        req.Reset();
        Run(&req);
        ASSERT_EQ(req.m_state, kHttpDone) << pszBody;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(sink.m_aryb.m_pv), size_t(sink.m_aryb.C())),
                  pszBody);
    }
    EXPECT_EQ(server.CSeen(), 3);
    EXPECT_EQ(server.CConnection(), 2);
    EXPECT_EQ(req.m_pconn, nullptr); // the last answer said the server closes
}
