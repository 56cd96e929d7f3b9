#pragma once

#include "ne/damage/blackboardpredicate.h"
#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

constexpr int32_t kcidSegmentData = 1092;

// One line of a segment as packs lay it out (160 bytes).
struct SSegmentLine
{
    uint64_t m_nameBranch;
    SScoredRule m_rule; // over the conversation's blackboard; no predicates always holds
    uint64_t m_keyVoice; // -1 silent
    uint64_t m_idSoundEvent; // -1 the conversation's default
    uint64_t m_roleSpeaker;  // -1 the current speaker
    uint64_t m_idSegmentNext;
    uint64_t m_roleSpeakerNext;
    float m_dtDelayBeforeMin;
    float m_dtDelayBeforeMax;
    float m_dtDelayAfterMin;
    float m_dtDelayAfterMax;
    float m_weight;
    int32_t m_nPad;
    SDataList<uint8_t> m_aaevent[4]; // at start, after start, before end, at finish
};
static_assert(sizeof(SSegmentLine) == 160);

// A conversation segment: its lines and how it is played. Its id is the name hash.
struct SSegmentData : SLoData
{
    SDataList<SSegmentLine> m_aline;
    // Laid out as a second list: an unused pointer, then the choice flag in its count.
    uint64_t m_qwUnused = 0;
    int32_t m_fChoice = 0; // nonzero: the player picks the line
    int32_t m_nPad = 0;
    uint8_t m_fWait = 0;

    // Load hook: binds each line's condition to the conversation blackboard's variables.
    static void Activate(SLoadable *pload);
};
