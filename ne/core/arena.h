#pragma once

#include <cstdint>

// A bump range over caller-provided bytes for the class factories. A full
// arena falls back to the default heap; blocks from either source are never
// freed one by one. Used by its owner's thread only.
struct CArena
{
    void Clear();
    void Init(void *pvStart, uint32_t cb);
    // Null for size 0.
    void *PvAlloc(uint64_t cb, uint64_t cbAlign);

    uint64_t pbCur = 0; // address of the next free byte
    uint64_t pbEnd = 0; // address one past the range
};
