#pragma once

// The frame's render parameters, blended from the active parameter blocks. Main thread.
// Per frame, after the fill volumes.
void ResolveFrameRenderParams();
