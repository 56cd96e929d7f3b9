#include "ne/object/gametimetimer.h"

int32_t g_cGameTimeTimerRecordReset = 0;

void GameTimeTimerRecordReset()
{
    ++g_cGameTimeTimerRecordReset;
}
