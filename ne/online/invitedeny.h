#pragma once

#include <cstdint>

class CWqMgr;

// The invite-deny answer: whether the player may play the co-op mode online and invite, as
// one code (-1 allowed). Main thread.
constexpr int32_t kInvdenyAllowed = -1;
constexpr int32_t kInvdenyNoCoopMode = 9; // no co-op mode manager, or no co-op object

// True when the code is -1; the code goes to *pcode when given.
bool GetOnlinePlayState(const CWqMgr *pwqmgr, int32_t *pcode);
