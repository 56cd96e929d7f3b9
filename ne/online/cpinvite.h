#pragma once

#include "ne/core/str.h"
#include "ne/online/cpwebrequest.h"

#include <cstdint>

// One invitation of the cross-play inbox: the session it invites into and who sent it.
struct SCpInvite
{
    char szSessionId[kcchCpSessionId + 1] = {}; // zero-filled, at most 36 characters
    uint64_t from = 0;                          // the sender's account id
    CStr strOnlineId;                           // the sender's name: as sent, then as looked up
    uint8_t fPending = 1;                       // 0 once dismissed
    int16_t ownerKind = -1;                     // the session owner's platform kind; -1 until checked
};
