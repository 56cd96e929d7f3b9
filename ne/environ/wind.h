#pragma once

// The world's wind field. Main thread; point queries may come from the frame's jobs.
// Per frame, after the lights.
void UpdateWind();
