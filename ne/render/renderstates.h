#pragma once

// The fixed render states every effect starts from, the shared samplers and the fallback
// textures. Main thread.
// Start-up phase 2.
void InitRenderStates();
