#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qmtest {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What the server answers to one request.
struct SLoopbackReply
{
    int status = 200;
    HeaderList vheader; // sent as they are, before the framing headers
    std::string strBody;
    bool fChunked = false; // the body in chunks of cbChunk bytes
    int cbChunk = 1000;
    bool fNoLength = false; // neither length nor chunks: the body ends when the server closes
    int msDelay = 0;        // waited after the request was read, before answering
    bool fKeepOpen = false; // the connection stays open for the client's next request
};

// One request as the server read it.
struct SLoopbackSeen
{
    std::string strMethod;
    std::string strTarget; // path and query
    HeaderList vheader;
    std::string strBody;

    // The first header of that name (any case), or null.
    const std::string *PHeader(const char *pszName) const;
};

// A socket listening on 127.0.0.1 at a port the system chose (*pport); -1 when that fails.
int FdListenOnLoopback(int cBacklog, uint16_t *pport);

// An HTTP/1.1 server inside the test process on 127.0.0.1, one connection at a time, each
// closed after its answer unless the answer keeps it open. Its answers are scripted: queued replies in order,
// then the default reply. With TLS it serves a certificate for "localhost" signed by a test CA of its own,
// made afresh for every server and written to CaFile() for the client to trust. It stops when it is
// destroyed.
class CLoopbackServer
{
public:
    explicit CLoopbackServer(bool fTls = false);
    ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer &) = delete;
    CLoopbackServer &operator=(const CLoopbackServer &) = delete;

    bool FStarted() const { return m_fd >= 0; }
    uint16_t Port() const { return m_port; }
    // "http://localhost:PORT" or "https://localhost:PORT" followed by the path.
    std::string Url(const std::string &strPath) const;
    const std::string &CaFile() const { return m_strCaFile; }

    void Push(SLoopbackReply reply);
    void SetDefault(SLoopbackReply reply);
    // Replaces the script: every reply made by the function from the request.
    void SetHandler(std::function<SLoopbackReply(const SLoopbackSeen &)> fn);
    std::vector<SLoopbackSeen> Seen() const;
    int CSeen() const;
    // Connections accepted so far.
    int CConnection() const { return m_cConnection; }

private:
    struct STls;
    void Serve();
    void HandleConnection(int fd);
    SLoopbackReply ReplyFor(const SLoopbackSeen &seen);

    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_fStop{false};
    std::atomic<int> m_cConnection{0};
    std::string m_strCaFile;
    std::unique_ptr<STls> m_ptls;
    mutable std::mutex m_mutex; // the script and the requests seen
    std::vector<SLoopbackReply> m_vreplyQueued;
    SLoopbackReply m_replyDefault;
    std::function<SLoopbackReply(const SLoopbackSeen &)> m_fnHandler;
    std::vector<SLoopbackSeen> m_vseen;
    std::thread m_thread;
};

} // namespace qmtest
