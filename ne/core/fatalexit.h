#pragma once

// The engine's unconditional stop: exit code 1, nothing shown or logged, no clean-up
// beyond what exit does. The text only marks the call site for a reader of the code.
[[noreturn]] void FatalExit(const char *pszMessage);
