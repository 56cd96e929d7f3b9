#pragma once

#include "ne/reflect/loadable.h"

#include <cstdint>

constexpr int32_t kcidSoundBankData = 1221;

// A sound bank carried in a pack: the sound engine reads it straight from the pack's memory
// while the pack is linked. Main thread.
struct SSoundBankData : SLoadable
{
    uint64_t m_nameid = ~0ull;        // -1 none
    const void *m_pvData = nullptr;   // the bank's bytes, filled when the pack links
    uint32_t m_cbData = 0;
    uint32_t m_idBank = 0;            // the sound engine's id; 0 not loaded

    // Load hooks: Activate hands a bank with data to the sound engine and keeps its id; a bank
    // the engine refuses stays unloaded. Deactivate unloads a loaded bank and clears the id.
    static void SoundBankLoaded(SLoadable *pload);
    static void SoundBankUnloading(SLoadable *pload);
};
