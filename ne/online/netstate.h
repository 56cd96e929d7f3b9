#pragma once

#include <cstdint>
#include <mutex>

// Whether the program's sockets are up, and who wants to hear when that changes. The first
// start request does the work; later ones, and any after a failed start, change nothing.
// Any thread; every change and every listener call happens under the one lock.

// Called with (network up, context) on the thread that changes the state or registers.
using PfnNetworkStateChanged = void (*)(bool fUp, void *pvContext);

constexpr int kNetStateNotStarted = -1;
constexpr int kNetStateFailed = 0;
constexpr int kNetStateUp = 1;

// The state word, its lock and up to 16 listeners in registration order (never removed).
class CCallbackList16
{
public:
    static constexpr int s_cListenerMax = 16;

    // False with 16 listeners already registered. A listener that registers once the state
    // is no longer "not started" hears the current state at once.
    bool Add(PfnNetworkStateChanged pfn, void *pvContext);

protected:
    struct SListener
    {
        PfnNetworkStateChanged pfn;
        void *pvContext;
    };

    // Stores the state; on a change every listener hears it. Called with the lock held.
    void SetStateLocked(int state);

    mutable std::recursive_mutex m_mutex; // guards every field; listeners may read the state
    int m_state = kNetStateNotStarted;
    SListener m_alistener[s_cListenerMax] = {};
    int m_cListener = 0;
};

class CNetworkState : public CCallbackList16
{
public:
    // Starts the sockets once: only while the state is still "not started".
    void StartWinsock();
    // Stores the state; on a change every listener hears it, in registration order.
    void SetState(int state);
    // Stores the flag; the engine's main enables sockets before start-up phase 0.
    void SetSocketsEnabled(bool fEnabled);
    // The engine's frame hook; there is nothing to do each frame.
    void Update() {}

    int State() const;
    bool FUp() const { return State() == kNetStateUp; }
    bool FSocketsEnabled() const;

private:
    bool m_fSocketsEnabled = false; // under m_mutex
};

CNetworkState *PNetworkState();

// The program's start request on the one network state; acts only the first time.
void StartWinsock();
