#pragma once

// The per-frame pass over the solid objects whose transform changed recently: their current
// transforms become the previous ones. Main thread, late in the frame.
void SaveObjectPrevTransforms();
