#pragma once

#include "ne/online/platformidentity.h"

#include <cstdint>

constexpr int32_t kpeerclassRemote = 0; // a remote machine; 1 and 2 are in-process pseudo-peers
constexpr uint8_t kslotNone = 255;

// One machine the session exchanges packets with, found by member slot or by identity.
// Owned by the session's peer array. Main thread.
class CNetPeer
{
public:
    SSessionMember m_identity = SSessionMember::None();
    uint32_t m_nonce = 0; // the connection nonce of its join request
    int32_t m_class = kpeerclassRemote;
    uint8_t m_slot = kslotNone;
    bool m_fClosing = false;           // the host's peer whose slot is no longer present
    bool m_fDisconnectRequest = false; // asked to go; the next sweep disconnects it
    bool m_fDisconnectPending = false;
    uint16_t m_grfSlotMigration = 0; // the slots the peer stays with after a session split
};
