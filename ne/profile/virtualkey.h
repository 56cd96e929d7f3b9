#pragma once

#include <cstdint>

// The engine's keyboard key index (0..93) of a Windows virtual-key code; -1 for a code the engine
// does not use. Pure; any thread.
int32_t VirtualKeyIndex(uint32_t vk);
