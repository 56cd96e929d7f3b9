#pragma once

#include <cstdint>

// What each engine signal carries: read by the script wrapper of argument lists and by
// the signal waitables. Built once, on first use, from the table in data/signaldescs.inc;
// read-only afterwards, any thread.
struct SSignalDesc
{
    static constexpr int s_cArgMax = 8;

    uint32_t flags;               // bit 0 marks the reported gameplay signals; the hub ignores it
    int32_t cArg;                 // 0 to 8
    uint64_t ahashArg[s_cArgMax]; // HashName of each argument's name, unused ones 0
    int32_t atypeArg[s_cArgMax];  // splicetype of each argument, unused ones 0
};

// The descriptor of a signal number; null outside 0..261.
const SSignalDesc *PSignalDesc(int32_t signalNumber);
