#pragma once

#include "ne/core/str.h"

#include <cstdint>

// The co-op activity reported to the console maker's network as a match. So far only the match
// the session's host announced is kept; creating and reporting matches wait for the network's
// web calls. Main thread.
class CActivityMatchMgr
{
public:
    // The host's announcement of the match it reported, as a member's record carries it.
    void SetLastMatch(const CStr &strMatchId, int32_t mode);

    int32_t m_state = -1; // -1 no match
    int32_t m_mode = -1;  // 0 cooperative, 1 competitive, -1 none
    CStr m_strMatchId;
    CStr m_strLastMatchId; // the match whose results were sent, or that the host announced
    int32_t m_lastMode = 0;
};

extern CActivityMatchMgr g_activitymatchmgr;
