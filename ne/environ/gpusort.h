#pragma once

// GPU sort passes. Main thread.
// Start-up phase 2.
void ResolveGpuSortTechnique();
