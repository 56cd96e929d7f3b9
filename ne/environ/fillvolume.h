#pragma once

// Fill volumes that fade lighting fills in and out by the camera's depth in them. Main thread.
// Per frame, right before the render parameters are resolved.
void UpdateFillVolumes();
