#pragma once

// What the environment lets go of when a world unloads. Main thread.

// Deactivates every fill still active (fills that were not in the world's object list keep
// their blocks in the active list otherwise).
void EnvironmentObjectsRelease();
