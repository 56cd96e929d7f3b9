#include "ne/camera/cameraframe.h"

SCameraFrameCounts g_cameraframecounts;

void CameraPrePass()
{
    ++g_cameraframecounts.cPrePass;
}

void CameraSetReset()
{
    ++g_cameraframecounts.cSetReset;
}
