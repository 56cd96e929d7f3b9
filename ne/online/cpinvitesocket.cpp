#include "ne/online/cpinvitesocket.h"

CCpInviteSocket *PCpInviteSocket()
{
    static CCpInviteSocket s_cpinvitesocket;
    return &s_cpinvitesocket;
}

void CCpInviteSocket::Update()
{
    // The listener stays disabled while the player's account is unknown (no SDK here), so
    // no socket is opened and no thread started.
}

void CCpInviteSocket::Stop()
{
    // No socket is open and no listener thread was started (see Update).
}
