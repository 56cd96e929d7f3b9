#pragma once

#include "ne/core/str.h"

#include <cstdint>

class CStateListener;

class CBasic;

// The network-platform side's state record. Nothing in this system fills it, so its queries
// answer false for the whole run; the controller poll, the network-platform manager and a
// script native ask it, and the manager resets it. Main thread.
struct SWqOnlineState
{
    static constexpr int s_cNameMax = 11;
    static constexpr int s_cStampMax = 4;

    struct SNameEntry
    {
        CStr str;
        uint64_t value = 0;
    };
    struct SStampEntry
    {
        int32_t kind;
        int32_t id;
        int32_t tick; // game time
    };

    // False while stopping; otherwise true for states 1, 2 and 8.
    bool FIsActive() const;
    // A state has been set.
    bool FIsValid() const;
    // Gives the identifier words their reset values; the state and the flags stay.
    void Reset();
    // Appends a stamp entry; nothing when the table is full.
    void AddStamp(int32_t kind, int32_t id, int32_t tick);

    int32_t m_state = -1;
    int32_t m_atick[2] = {-14400, -14400};
    int32_t m_anExtra[4] = {};
    uint64_t m_id0 = ~uint64_t(0);
    uint64_t m_id1 = ~uint64_t(0);
    int32_t m_idx0 = -1;
    bool m_fPending = false; // read by the manager's sign-in flow
    bool m_fStop = false;
    bool m_fStarting = true;
    CBasic *m_apobj[4] = {};
    CBasic *m_pobjRef = nullptr;
    SNameEntry m_aname[s_cNameMax];
    int32_t m_cName = 0;
    SStampEntry m_astamp[s_cStampMax] = {};
    int32_t m_cStamp = 0;
    int32_t m_idx1 = -1;
    uint64_t m_aid[4] = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
    int32_t m_idx2 = -1;
};

extern SWqOnlineState g_wqOnlineState;

// The global signal listener of the online services; built before main, reacting to no signal yet.
extern CStateListener g_listenerOnline;
