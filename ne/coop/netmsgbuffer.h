#pragma once

#include <cstdint>

// A message buffer of the co-op session: its bytes (from the global new) and their count.
// Built before main; main thread.
class CNetMsgBuffer
{
public:
    explicit CNetMsgBuffer(int32_t cb);
    ~CNetMsgBuffer();
    CNetMsgBuffer(const CNetMsgBuffer &) = delete;
    CNetMsgBuffer &operator=(const CNetMsgBuffer &) = delete;

    uint8_t *m_pb;
    int32_t m_cb;
};

// The session's two message buffers: 102,400 and 51,200 bytes.
constexpr int kcNetMsgBuffer = 2;
extern CNetMsgBuffer g_anetmsgbuffer[kcNetMsgBuffer];
