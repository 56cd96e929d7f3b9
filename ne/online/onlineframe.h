#pragma once

#include <cstdint>

// The online services' pass after the world's late frame-stage lists; counts its calls until
// the trophy and launch state it serves are built. Main thread.
void OnlineFramePass();

extern int32_t g_cOnlineFramePass;
