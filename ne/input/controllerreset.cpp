#include "ne/input/controllerreset.h"

int32_t g_cControllerResetForLoad = 0;

void ControllerResetForLoad()
{
    ++g_cControllerResetForLoad;
}
