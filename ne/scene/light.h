#pragma once

// Light objects and the constants derived from them. Main thread.
// Per frame.
void UpdateFresnelStrengthRemap();
