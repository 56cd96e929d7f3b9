#pragma once

#include <cstddef>
#include <cstdint>

// A clip event as it comes with a clip's data: when it fires (timed events), what it does and to
// which objects. The payload is a pointer to a record of the type's own, or, for some types,
// the value itself in its first bytes.
struct SAnimEvent
{
    float time; // normalized clip time
    uint8_t abUnread0[4];
    int32_t type; // 0..65
    uint8_t abUnread1[4];
    const uint64_t *anameTarget;
    int32_t cnameTarget;
    uint8_t abUnread2[4];
    uint64_t payload;

    const void *PvPayload() const { return reinterpret_cast<const void *>(static_cast<uintptr_t>(payload)); }
};
static_assert(sizeof(SAnimEvent) == 40);
static_assert(offsetof(SAnimEvent, type) == 8 && offsetof(SAnimEvent, anameTarget) == 16);
static_assert(offsetof(SAnimEvent, cnameTarget) == 24 && offsetof(SAnimEvent, payload) == 32);

// The payload of a jolt event.
struct SAnimJoltEvent
{
    int32_t joltk;
    float dtDuration;
    float strength;
    float rotZ, rotY, rotX;
    float reachA, reachB;
};

// The payload of a break event: the part name (-1 every counted part) and the key list that
// filters the transitions.
struct SAnimBreakEvent
{
    uint64_t hashPart;
    const uint64_t *ahashKey;
    int32_t chashKey;
};

// Clip event types that the dispatch carries out.
enum : int32_t
{
    ANIMEVK_Jolt = 10,
    ANIMEVK_JoltLooping = 11,
    ANIMEVK_StopJolt = 12,
    ANIMEVK_TriggerTarget = 16,
    ANIMEVK_AddTarget = 21,
    ANIMEVK_RemoveTarget = 22,
    ANIMEVK_BreakEvent = 51,
    ANIMEVK_BreakEventSecondary = 52,
};

// Directions of a dispatch.
constexpr int32_t kdirAnimEventForward = 0;
constexpr int32_t kdirAnimEventBackward = 1;
constexpr int32_t kdirAnimEventEnterExit = -1;
