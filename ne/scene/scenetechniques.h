#pragma once

// The scene passes' table of technique references. Main thread.
// Start-up phase 2.
void InitSceneTechniquesAtStartup();
