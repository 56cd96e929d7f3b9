#pragma once

// The render handle a frame hands to its views. Main thread.
// First thing in every frame.
void ClearFrameRenderHandle();
