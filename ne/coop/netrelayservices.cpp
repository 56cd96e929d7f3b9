#include "ne/coop/netrelayservices.h"

CNetRelayServices *PNetRelayServices()
{
    static CNetRelayServices s_relayservices;
    return &s_relayservices;
}

void CNetRelayServices::Init()
{
    // The networking-sockets library is absent on this host: nothing to bind, configure or
    // start.
}

void CNetRelayServices::Update()
{
    // No coordinator, relay or cross-play transport runs (see Init).
}

void CNetRelayServices::Shutdown()
{
    // Nothing was started (see Init).
}
