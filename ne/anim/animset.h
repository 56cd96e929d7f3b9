#pragma once

#include "ne/core/ary.h"

#include <cstdint>

// A parameter request posted on an animation set: active from start (-14400: at once) until
// end (-14400: never), in game ticks.
struct SAnimRequest
{
    int32_t id;
    int32_t kind;
    uint64_t value;
    int32_t tickStart;
    int32_t tickEnd;
};

constexpr uint32_t kfAnimSetRequests = 0x010; // activity bit kept while requests exist

// An object's animation set: so far its parameter requests. Main thread.
class CAnimSet
{
public:
    CAnimSet() = default;
    ~CAnimSet() { m_arequest.FreeHeapBuffer(); }
    CAnimSet(const CAnimSet &) = delete;
    CAnimSet &operator=(const CAnimSet &) = delete;

    // Appends a request; its id comes from one counter shared by all sets (the first is 1).
    int32_t AddRequestWithArg(int32_t kind, uint64_t value, int32_t tickStart, int32_t tickEnd);

    CAry<SAnimRequest> m_arequest{MEMK_Ary};
    uint32_t m_grfActivity = 0;
};

// How a (kind, 64-bit value) pair is read: kinds 4, 5, 25 and 28 give 1; kind 16 gives 2 or 0
// for listed action names and 3 otherwise; every other kind gives 3.
int ClassifyVarkByName(int32_t kind, uint64_t value);
