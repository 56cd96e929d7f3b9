#pragma once

// The sky model's scattering tables. Main thread.
// Start-up phase 2.
void InitSkyModel();
