#pragma once

#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

constexpr int32_t kcidConversationData = 1091;

// A conversation template: what a conversation is spawned from. Its id is the definition's name
// hash. Read-only once loaded.
struct SConversationData : SLoData
{
    // The segment to play instead when the speaker of a role is interrupted, and where to resume.
    struct SInterruptSegment
    {
        uint64_t m_roleSpeaker;
        uint64_t m_idSegment;
        uint64_t m_idSegmentResume;
    };
    static_assert(sizeof(SInterruptSegment) == 24);

    int32_t m_priority = 2;               // higher wins; also asked of the actors
    uint64_t m_idSegmentFirst = ~0ull;    // -1 none
    uint64_t m_roleSpeakerFirst = ~0ull;  // -1 the first role
    float m_dtReadyTimeout = 1.0f;        // seconds the actors may take to get ready
    float m_dtInterruptTimeout = 3.40282347e+38f; // seconds an interruption may last
    int32_t m_clockk = 0;                 // 0 game, 1 second world clock, 2 unscaled
    uint8_t m_fLocalOnly = 0;             // never replicated
    SDataList<uint64_t> m_aroleCast;      // role names in cast order
    SDataList<SInterruptSegment> m_ainterrupt;
    SDataList<uint8_t> m_afactInitial;    // merged into the conversation's blackboard
    uint64_t m_qwUnused = 0;
    SDataList<uint64_t> m_aroleVoiceOnly; // roles that may speak without a body

    uint64_t Id() const { return m_nameid; }

    // Load hooks: Activate enters the template in the template table unless its id is there
    // already; Deactivate takes it out, then runs the parent's.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The loaded template of that id, or null. A template is in the table from its activation to its
// deactivation, so only while its pack is loaded. Main thread.
const SConversationData *PConversationTemplate(uint64_t id);
// The number of templates in the table.
int CConversationTemplate();
