#pragma once

#include "ne/core/str.h"

#include <cstdint>

// The platform network glue: the player's access state, identity and account on the console
// maker's network. Main thread.
class CTnwNet
{
public:
    // Start-up phase 2, after the network-platform manager's SDK start.
    void Start();
    // Once per frame.
    void Update();

    // The environment of the maker's services as last published: 0 to 3, -1 unknown.
    int32_t m_environmentCopy = -1;
    // Decimal text of the player's account id for the online configuration: set at sign-in and
    // kept after sign-out; empty before the first sign-in.
    CStr m_strConfigAccountText;
};

CTnwNet *PTnwNet();
