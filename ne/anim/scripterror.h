#pragma once

#include <cstdint>

// The script error policy. Engine code that meets a script error of some level asks
// FScriptErrorShouldAbort and, when it answers true, aborts the innermost running script
// thread with AbortCurrentSplice. No message is written. Main thread.

// Levels of script errors raised by the script runtime.
constexpr int32_t kScriptErrorRange = 2;   // an invalid index, range or comparator
constexpr int32_t kScriptErrorNoRef = 3;   // a kind that holds no reference where one is needed
constexpr int32_t kScriptErrorNative = 5;  // a native met an argument it cannot use
constexpr int32_t kScriptErrorWarning = 7; // changes nothing

// True for every level but the warning level.
bool FScriptErrorShouldAbort(int32_t level);
// Aborts the innermost running script thread; nothing while no script thread runs.
void AbortCurrentSplice();
// Both steps: asks the policy and aborts when it says so.
void RaiseScriptError(int32_t level);
