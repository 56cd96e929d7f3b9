// A 1 MiB download over loopback: the engine's client (a worker thread, 512-byte slices into a
// memory sink) against a plain blocking socket fetch that reads straight into one buffer. No
// libcurl is installed here, so the plain fetch is the reference.
#include "ne/online/httpclient.h"
#include "ne/online/httprequest.h"
#include "tests/support/loopback/loopback.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kcbBody = 1u << 20;

qmtest::CLoopbackServer &Server()
{
    static qmtest::CLoopbackServer s_server;
    static const bool s_fScripted = [] {
        qmtest::SLoopbackReply reply;
        reply.strBody.assign(kcbBody, 'q');
        s_server.SetDefault(reply);
        return true;
    }();
    (void)s_fScripted;
    return s_server;
}

struct SDone
{
    std::mutex mutex;
    std::condition_variable cv;
    bool fDone = false;

    static void OnDone(uintptr_t nUser, CHttpRequest *)
    {
        auto *pself = reinterpret_cast<SDone *>(nUser);
        std::lock_guard<std::mutex> lock(pself->mutex);
        pself->fDone = true;
        pself->cv.notify_all();
    }
};

void BM_DownloadEngineClient(benchmark::State &state)
{
    qmtest::CLoopbackServer &server = Server();
    CHttpClient client;
    client.Open();
    const std::string strUrl = server.Url("/body");
    for (auto _ : state) {
        CHttpMemorySink sink;
        CHttpRequest req;
        SDone done;
        req.m_strUrl = CStr(strUrl.c_str());
        req.m_psink = &sink;
        req.m_pfnDone = SDone::OnDone;
        req.m_nUser = reinterpret_cast<uintptr_t>(&done);
        client.Enqueue(0, &req);
        std::unique_lock<std::mutex> lock(done.mutex);
        done.cv.wait(lock, [&] { return done.fDone; });
        if (sink.m_aryb.C() != int(kcbBody))
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbBody));
}

// Connect, send a GET, read the whole answer into one buffer until the server closes.
void BM_DownloadPlainSocket(benchmark::State &state)
{
    qmtest::CLoopbackServer &server = Server();
    std::vector<char> vch(kcbBody + 4096);
    const std::string strRequest = "GET /body HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    for (auto _ : state) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(server.Port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
            send(fd, strRequest.data(), strRequest.size(), 0) != ssize_t(strRequest.size())) {
            close(fd);
            state.SkipWithError("connect failed");
            break;
        }
        size_t cb = 0;
        for (ssize_t n; (n = recv(fd, vch.data() + cb, vch.size() - cb, 0)) > 0;)
            cb += size_t(n);
        close(fd);
        if (cb < kcbBody)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbBody));
}

} // namespace

BENCHMARK(BM_DownloadEngineClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadPlainSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
