#include "ne/coop/steamnettransport.h"

CSteamNetTransport *PSteamNetTransport()
{
    static CSteamNetTransport s_transportDirect;
    return &s_transportDirect;
}

void CSteamNetTransport::Init()
{
    // Without the Steam networking interface there is no poll group to create and no
    // callback to register.
}

void CSteamNetTransport::Pump()
{
    // No connection exists without the Steam networking interface, so nothing arrives.
}

void CSteamNetTransport::Shutdown()
{
    // Nothing was created (see Init).
}
