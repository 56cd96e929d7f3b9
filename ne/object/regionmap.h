#pragma once

#include "ne/object/so.h"
#include "ne/object/sodata.h"

#include <cstdint>

constexpr int32_t kcidRegionMap = 93;
constexpr int32_t kcidRegionMapData = 803;

struct SRegion;

// The definition of a region map: its regions, the model groups its world-state flags put in
// and out of the world, and two lists of the region streamer.
struct SRegionMapData : SSoData
{
    const SRegion *m_aregion = nullptr;
    int32_t m_cregion = 0;
    const SGroupWorldState *m_agroupws = nullptr;
    int32_t m_cgroupws = 0;
    const void *m_apvStreamer[2][2] = {}; // two lists {pointer, count} the streamer reads
};

// The world's region map object: a solid object whose model groups follow the world state, and
// while it is in the world, the current region map. Main thread.
class CRegionMap : public CSo
{
public:
    CRegionMap() = default;
    QM_CLASS_IDENTITY(kcidRegionMap)

    // Becomes the current region map.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // Leaves the world-state watcher and stops being the current region map, then the
    // solid object's despawn.
    void Despawn() override;
    // The model's world-state groups, then the definition's group list.
    void ApplyWorldStateGroups() override;

    // The definition as a region map; null for any other definition.
    const SRegionMapData *PRegionMapData() const;
};

// The current region map object, or null.
CRegionMap *PRegionMapCurrent();
