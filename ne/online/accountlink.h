#pragma once

#include "ne/core/str.h"

#include <cstdint>

// The link between the player's Steam account and an account on the console maker's
// network. It exists only while the Steam service is initialised: it proves the Steam identity
// with a web-API ticket first; the calls to the link service follow once its address and
// credential are configured. Main thread.
class CAccountLink
{
public:
    // Start-up phase 2, only with Steam.
    void Init();
    // Once per frame, only with Steam.
    void Update();
    // At shutdown, only with Steam: gives the ticket back and resets; nothing happens after.
    void Shutdown();
    // The ticket's answer, on the main thread.
    void OnSessionTicket(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk);

    int32_t m_prevState = 0;
    int32_t m_state = 0;       // 1 start, 1000 ticket requested, 2 ticket ready, -2 ticket failed, -1 reset
    int32_t m_status = 0;      // 0 linked, 1 unlinked, 2 unknown; -1 after a reset
    int32_t m_tickLastRequest; // game ticks
    CStr m_strTicketHex;       // the ticket as upper-case hexadecimal text
    CStr m_strToken;
    CStr m_strAccountId;
    CStr m_strOriginId;
    uint64_t m_originIdValue = 0;
    uint32_t m_isChild = 0;
    CStr m_strSigninId;
    CStr m_strDisplayName;

    CAccountLink();

private:
    void SetState(int32_t state);
};

CAccountLink *PAccountLink();
