#pragma once

#include <cstdint>

// The cameras' pass before the world's late frame-stage lists (skipped while the camera clock
// stands) and the camera set's reset at world unload. Each counts its calls until the camera
// set is built. Main thread.
void CameraPrePass();
void CameraSetReset();

struct SCameraFrameCounts
{
    int32_t cPrePass = 0;
    int32_t cSetReset = 0;
};

extern SCameraFrameCounts g_cameraframecounts;
