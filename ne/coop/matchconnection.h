#pragma once

#include <cstdint>

class CMatchmaker;

constexpr int32_t kerrMatchConnectionNoToken = 10;

// The matchmaking connection of the co-op mode: it calls its owner's operations to identify the
// local player. Main thread.
class CMatchConnection
{
public:
    explicit CMatchConnection(CMatchmaker *pownerNew) : m_powner(pownerNew) {}

    // The identity message: the local identity's platform kind (2 bytes) and account id
    // (32 bytes), then the storefront token in the room left. False, with error 10, when no
    // token could be written.
    bool FBuildIdentityMessage(uint8_t *pb, int32_t cb, int32_t *pcbUsed);

    CMatchmaker *m_powner;
    int32_t m_err = 0;
};
