#include "ne/coop/netmsgbuffer.h"

#include <cstddef>

CNetMsgBuffer g_anetmsgbuffer[kcNetMsgBuffer] = {CNetMsgBuffer(102400), CNetMsgBuffer(51200)};

CNetMsgBuffer::CNetMsgBuffer(int32_t cb) : m_pb(new uint8_t[std::size_t(cb)]), m_cb(cb) {}

CNetMsgBuffer::~CNetMsgBuffer()
{
    delete[] m_pb;
}
