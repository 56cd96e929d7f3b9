#pragma once

#include "ne/core/platform_thread.h"

#include <cstdint>

// The engine's thread presets: each long-lived thread is configured by naming a row of one
// static, read-only table (stack size, affinity, priority, name) instead of listing them.

constexpr int s_cThreadPreset = 40;

// Copies preset iPreset into a thread that has not been started; an index outside the table or
// a started thread is a programming error and stops the process.
void ConfigurePlatformThread(ksd::Platform::Thread *pthread, int iPreset);
// Starts a configured thread running entry(arg).
void StartPlatformThread(ksd::Platform::Thread *pthread, ksd::Platform::ThreadEntry entry, void *arg);
int32_t GetThreadPresetPriority(int iPreset);
uint64_t GetThreadPresetAffinity(int iPreset);
