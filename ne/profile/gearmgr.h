#pragma once

#include <cstdint>

// A gear definition's flag: every armour loadout keeps its own value for the kind.
constexpr uint32_t kgrfGearValuePerLoadout = 0x1000;

// The definition of a gear kind, as far as the profile reads it so far.
struct SGearData
{
    int32_t m_geark = -1;
    uint32_t m_grfGear = 0; // kgrfGear*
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
