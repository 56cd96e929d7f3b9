#pragma once

#include "ne/math/xform.h"
#include "ne/world/warprequest.h"

#include <cstdint>

// A spawn-point candidate of the task graph: its records, its distance to the reference and its
// priority byte.
struct SArrivalCandidate
{
    SSpawnRecordList records;
    float distance = 0.0f;
    uint8_t bPriority = 0;
};

// What the arrival choice may take, gathered from the profile, the task graph, the safe-spawn
// table and the world.
struct SArrivalSources
{
    bool fSaved = false; // the profile's saved respawn point
    SVec4 posSaved = {};
    float yawSaved = 0.0f; // radians about z
    int32_t modeSaved = 0;
    uint8_t bSaved = 1;
    const SArrivalCandidate *acand = nullptr;
    int ccand = 0;
    bool fForced = false; // the task graph's choice is forced
    bool fFallback = false;
    SXform xfFallback = {};
    float dFallback = 0.0f;
    const SXform *pxfHeroSite = nullptr;
    const SXform *pxfHero = nullptr;
};

// Search-flag bits of the arrival choice.
constexpr uint32_t kgrfSpawnSearchLimited = 0x1; // bit 0
constexpr uint32_t kgrfSpawnSearchCoop = 0x2;    // bit 1
constexpr uint32_t kgrfSpawnSearchFallbackFirst = 0x8; // bit 3
constexpr uint32_t kgrfSpawnSearchNoFallback = 0x10;   // bit 4

// Picks the arrival near posRef: the best task-graph candidate (highest priority byte, then the
// nearest), a nearer saved point, or the safe-spawn fallback; the hero site, the hero or the
// origin when there is nothing at all. The first record of *pout is the one to use.
void ChooseArrivalSpawn(const SVec4 &posRef, uint32_t grfSearch, const SArrivalSources &sources,
                        SSpawnRecordList *pout);

// The default view when the warp gives none: above and behind the arrival with a hero, else
// looking from (2000, 0, 500) towards the origin.
void DefaultArrivalView(const SXform &xfArrival, bool fHero, SXform *pxfView);
