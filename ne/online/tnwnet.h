#pragma once

// The platform network glue: the player's access state, identity and account on the console
// maker's network. Main thread.
class CTnwNet
{
public:
    // Start-up phase 2, after the network-platform manager's SDK start.
    void Start();
    // Once per frame.
    void Update();
};

CTnwNet *PTnwNet();
