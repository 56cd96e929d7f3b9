#pragma once

// Co-op packets between players as messages over Steam networking-sockets peer-to-peer
// connections. This is the direct transport, for peers that Steam can reach itself. Main
// thread.
class CSteamNetTransport
{
public:
    // Start-up phase 2: the poll group and the connection status callback.
    void Init();
    // Every frame, after the relay services' update: buffers the messages that arrived.
    void Pump();
    // At engine shutdown.
    void Shutdown();
};

// The direct transport.
CSteamNetTransport *PSteamNetTransport();
