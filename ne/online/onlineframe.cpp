#include "ne/online/onlineframe.h"

int32_t g_cOnlineFramePass = 0;

void OnlineFramePass()
{
    ++g_cOnlineFramePass;
}
