#pragma once

#include <cstdint>

class CPackReq;

// Object groups: sets of world objects spawned and released together. So far the calls of
// start-up and of the time of day, and the two pack tables the pack set binds packs through.
// Main thread.
class ObjectGroup
{
public:
    // Binds an object group's pooled record.
    static void BindRecord();
    // Fires the schedule entries timed between the two times of day (wrapping at midnight);
    // no group keeps a schedule yet.
    static void UpdateTimeOfDaySchedules(float tPrev, float tNow);

    // The object-group table (kind-12 packs) and the second table (kinds 26 to 28): a pack
    // name hash to its index, -1 when absent. Their owner fills them and then asks the pack
    // set to rebind.
    static int32_t IndexOfGroupPack(uint64_t hashPack);
    static int32_t IndexOfModelPack(uint64_t hashPack);
    static void SetGroupPackIndex(uint64_t hashPack, int32_t index);
    static void SetModelPackIndex(uint64_t hashPack, int32_t index);
    static void ClearPackTables();

    // A kind-12 pack bound to the object-group table changed public state: its group's bit
    // says whether the pack is spawned.
    static void SetBit(int32_t index, int32_t stateOld, int32_t stateNew);
    static bool FBit(int32_t index);
    // Clears every group bit (before a rebind sets the spawned ones again).
    static void ClearBits();

    // The hero site's object group: the pack request that loads the chosen site's content (its
    // object-group pack, named by the site). Update makes and lists the request once; Refresh
    // wants that pack and nothing else; Release wants nothing, so the pager lets the content go.
    static void Update();
    static void Refresh(uint64_t hashSitePack);
    static void Release();
    static CPackReq *PHeroSiteReq();
    // Drops the request (shutdown and tests).
    static void FreeHeroSiteReq();
};
