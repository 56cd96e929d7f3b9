#pragma once

// The display settings that a crash report leaves out: they describe the user's desktop layout
// rather than what the renderer does.
namespace qv {

constexpr int kcCrashOmittedDisplaySettings = 19;
extern const char *const g_crashOmittedDisplaySettings[kcCrashOmittedDisplaySettings];

} // namespace qv
