#pragma once

// The cross-play service's invite WebSocket listener. Main thread; its own thread runs only
// while the listener is enabled.
class CCpInviteSocket
{
public:
    // Once per frame, right before the cross-play manager's tick.
    void Update();
    // At shutdown: closes the socket and joins the listener thread when it was started.
    void Stop();
};

CCpInviteSocket *PCpInviteSocket();
