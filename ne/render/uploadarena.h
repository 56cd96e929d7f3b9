#pragma once

#include <cstdint>

// The per-frame upload arena: blocks any thread may take by an atomic bump of one cursor. They
// live until the arena is reset for the next frame.
constexpr uint32_t kcbUploadArena = 32u << 20;

// A block of cb bytes aligned to cbAlign (a power of two); null for 0 bytes or when the
// frame's arena is exhausted.
void *AllocAtomicBump(uint32_t cb, uint32_t cbAlign);
// Starts the next frame's arena; no block of the frame may be used afterwards.
void ResetUploadArena();
