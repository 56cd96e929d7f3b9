#pragma once

#include "ne/damage/blackboardpredicate.h"
#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

constexpr int32_t kcidBarkData = 1093;

// One candidate line of a bark set (72 bytes).
struct SBarkEntry
{
    uint64_t m_qwUnused;
    SScoredRule m_rule; // over the speaker's character blackboard
    uint64_t m_keyVoice;
    uint64_t m_idSoundEvent;
    uint64_t m_nameVoiceDefault; // when the speaker has no voice name
    float m_dtDelayMin;
    float m_dtDelayMax;
    float m_weight;
    int32_t m_nPad;
};
static_assert(sizeof(SBarkEntry) == 72);

// A bark set: weighted candidate lines under the bark key (the name hash).
struct SBarkData : SLoData
{
    SDataList<SBarkEntry> m_aentry;

    // Load hook: binds each entry's condition to the character blackboard's variables.
    static void Activate(SLoadable *pload);
};
