#pragma once

#include <cstdint>

class CDict;
class CTextMessage;

// Message kinds the online services show.
constexpr int32_t kMsgnotifkInviteFailed = 23;
constexpr int32_t kMsgnotifkInviteSent = 24;

// A short HUD message of the kind, its game text with the arguments (null for none), that
// lives until its kind's display time has run. It is kept only when a visible message UI takes
// it; no message queue is registered yet, so it is routed nowhere and dropped at once (null).
CTextMessage *ShowTransientTextMessage(int32_t msgnotifk, uint64_t tbid, CDict *pdictArgs, int32_t msgexpirek);
