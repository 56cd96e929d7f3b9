#pragma once

// The fixed render states every effect starts from. Main thread.
// Start-up phase 2.
void InitRenderStates();
