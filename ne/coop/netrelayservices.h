#pragma once

// The game's cross-platform networking bundle: the certificate coordinator, the signal relay
// and the cross-play transport over the Steam networking-sockets library. Main thread.
class CNetRelayServices
{
public:
    // Start-up phase 2: binds the networking-sockets library and starts the cross-play
    // transport and the signal relay.
    void Init();
    // Every frame, before the direct transport's pump.
    void Update();
    // At engine shutdown, after the direct transport.
    void Shutdown();
};

CNetRelayServices *PNetRelayServices();
