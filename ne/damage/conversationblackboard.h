#pragma once

#include "ne/damage/blackboard.h"

#include <cstdint>

// The blackboard of one conversation: the facts its lines' rules test. The conversation
// code reads and writes the fields; scripts and predicates read them as built-in
// variables. Main thread.
class CConversationBlackboard final : public CBlackboard
{
public:
    explicit CConversationBlackboard(CBasic *pConversation = nullptr);
    ~CConversationBlackboard() override;
    QM_CLASS_IDENTITY(kcidConversationBlackboard)

    // Points the speaker or the listener at pbasic (null clears it).
    void SpeakerSet(CBasic *pbasic);
    void ListenerSet(CBasic *pbasic);
    // True while the template has not been played yet (play count 0 or below).
    bool FIsFirstPlay() const { return m_playCount <= 0; }

    CBasic *m_pSpeaker = nullptr;  // weak
    CBasic *m_pListener = nullptr; // weak
    float m_distanceCallee = 0.0f;
    int32_t m_playCount = 0; // times this template was played, as the profile keeps it
    uint8_t m_fCalleeIsHero = 0;
    uint64_t m_choicePlayer = ~0ull;
    uint64_t m_keySquadConv = ~0ull;
};
