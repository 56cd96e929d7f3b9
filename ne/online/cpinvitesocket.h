#pragma once

#include "ne/core/platform_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CHttpTrust;
class CWebSocket;

// The cross-play service's invite WebSocket listener: while enabled, a thread of its own keeps
// a WebSocket to the service open and flags every text message, and the main thread turns each
// flag into a poll of the invite inbox. Main thread, but for the fields the thread shares.
class CCpInviteSocket
{
public:
    CCpInviteSocket();
    ~CCpInviteSocket();
    CCpInviteSocket(const CCpInviteSocket &) = delete;
    CCpInviteSocket &operator=(const CCpInviteSocket &) = delete;

    // Once per frame, right before the cross-play manager's tick.
    void Update();
    // At shutdown: closes the socket and joins the listener thread when it was started.
    void Stop();
    // Any thread: clears the run flag and wakes the thread's receive; the thread then sends
    // the close frame (status 1000, no reason) and ends.
    void Close();

    int64_t m_startStamp = 0;           // counter ticks of the last start or collection; 0 never
    std::atomic<int32_t> m_cFailure{0}; // failed connections or receives in a row
    std::atomic<uint8_t> m_fEvent{0};   // a message arrived and is not passed on yet
    std::atomic<uint8_t> m_fKeepRunning{0};
    ksd::Platform::Thread m_thread;

    // What the thread connects with; written by the main thread before each start and read
    // by the thread only. The token is wiped once the connection was asked for.
    std::string m_strRoot;
    std::string m_strToken;
    uint64_t m_userId = 0;
    const CHttpTrust *m_ptrust = nullptr;

private:
    static int ThreadMain(void *pvSelf);
    void JoinThread();

    std::mutex m_mutexSocket;        // the socket, against closing from the main thread
    CWebSocket *m_psocket = nullptr; // while connected
};

CCpInviteSocket *PCpInviteSocket();

// Opens the invite WebSocket for the service root: host and port from the root, the path
// "/events/invites?userid=N" after the root's own path, the bearer token. False when the root
// cannot be read, its host is longer than 255 characters, or any step fails.
bool ConnectInviteSocket(const std::string &strRoot, const std::string &strToken, uint64_t userId,
                         const CHttpTrust *ptrust, CWebSocket *psocket);
