#pragma once

#include <cstdint>

// Which thread is the main thread. RegisterMainThread runs once on that thread before anything
// asks; the queries may then be asked from any thread.

// Stores the calling thread's id and marks the calling thread as the main thread.
void RegisterMainThread();
// True on the registered main thread only.
bool FIsMainThread();
// The registered main thread's system id; 0 before registration.
uint32_t MainThreadId();
// Applies the "Main" thread preset to the main thread: its affinity when the preset has one,
// then the raised priority. Nothing before registration.
void ApplyMainThreadPreset();
