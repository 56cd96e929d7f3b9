#pragma once

#include <cstdint>

constexpr int kcVoiceSlot = 10; // one per member slot

// Voice chat between the members of a co-op session. Main thread.
class CVoiceChat
{
public:
    // One member slot's part in voice chat.
    struct SMemberSlot
    {
        bool m_fPresent = false;
        bool m_fBlockListed = false;
        uint32_t m_grfMute = 0;        // bit 0 block list, bit 1 another arena, higher bits scripts'
        bool m_fVoiceDisabled = false; // the member's own choice: nothing is sent to it
        int32_t m_state = 0;           // 2 while the slot is active
    };

    // Start-up phase 2: the push-to-talk controller, the encoder and the ten decoders.
    void Init();
    // Every frame, after the world's late stages.
    void Update();
    // At shutdown: destroys the decoders and the encoder.
    void Shutdown();

    // A member's record says whether it wants voice: a slot not yet taking part joins in, while
    // voice chat runs and is not switched off here.
    void OnMemberVoiceFlag(int slot, bool fVoiceDisabled);
    // The slot's member left, or starts afresh: it takes no part until it joins in again.
    void OnMemberLeft(int slot);
    // For the local slot whether voice chat runs, else whether the slot takes part.
    bool FIsMemberPresent(int slot) const;

    bool m_fActive = false;   // started for the current session
    bool m_fDisabled = false; // switched off for the local player
    SMemberSlot m_aslot[kcVoiceSlot];
};

CVoiceChat *PVoiceChat();
