#pragma once

#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidGearData = 1158;

// A gear definition's flag: every armour loadout keeps its own value for the kind.
constexpr uint32_t kgrfGearValuePerLoadout = 0x1000;

// The definition of a gear kind, as far as the profile reads it so far.
struct SGearData : SLoData
{
    SGearData() = default;
    SGearData(int32_t geark, uint32_t grfGear) : m_geark(geark), m_grfGear(grfGear) {}

    struct SList
    {
        const void *m_pv = nullptr;
        int32_t m_c = 0;
    };
    SList m_alist[5]; // its record lists; their readers are not built yet
    int32_t m_geark = -1;
    uint32_t m_grfGear = 0; // kgrfGear*

    // Load hooks: Activate enters the definition in the gear table at its kind;
    // Deactivate (after the parent's) clears that entry.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The process-wide gear table: per gear kind the definition while it is loaded. The data system
// sets an entry when a kind's definition loads and clears it when it unloads. Main thread.
class CGearManager
{
public:
    // The definition of a gear kind, null while not loaded. Callers pass 0..335.
    SGearData *PSlotHead(int32_t geark) const { return m_apgeardata[geark]; }
    // The data system's two callbacks; a definition naming no gear kind is ignored.
    void OnDefinitionLoaded(SGearData *pgeardata);
    void OnDefinitionUnloaded(const SGearData *pgeardata);

private:
    SGearData *m_apgeardata[336] = {};
};

extern CGearManager g_gearmgr;

// The gear pass after the world's first frame-stage list; counts its calls until the hero's
// per-frame gear work is built. Main thread.
void GearFramePass();
extern int32_t g_cGearFramePass;
