#include "ne/coop/voicechat.h"

#include "ne/coop/netsession.h"

CVoiceChat *PVoiceChat()
{
    static CVoiceChat s_voicechat;
    return &s_voicechat;
}

void CVoiceChat::Init()
{
    // The voice codec and the push-to-talk controller are made with the voice path, which
    // does not exist yet; voice chat stays inactive.
}

void CVoiceChat::Update()
{
    // Nothing while inactive: no session has given the local player a slot.
}

void CVoiceChat::Shutdown()
{
    // No encoder or decoder was made (see Init).
}

void CVoiceChat::OnMemberVoiceFlag(int slot, bool fVoiceDisabled)
{
    if (!m_fActive || m_fDisabled || slot < 0 || slot >= kcVoiceSlot || m_aslot[slot].m_fPresent)
        return;
    SMemberSlot &memberslot = m_aslot[slot];
    memberslot.m_fPresent = true;
    memberslot.m_state = 2;
    memberslot.m_fVoiceDisabled = fVoiceDisabled;
}

void CVoiceChat::OnMemberLeft(int slot)
{
    if (!m_fActive || slot < 0 || slot >= kcVoiceSlot)
        return;
    SMemberSlot &memberslot = m_aslot[slot];
    memberslot.m_fPresent = false;
    memberslot.m_grfMute = 0;
    memberslot.m_fVoiceDisabled = false;
}

bool CVoiceChat::FIsMemberPresent(int slot) const
{
    if (slot >= 0 && slot == PNetSession()->LocalSlot())
        return m_fActive;
    return slot >= 0 && slot < kcVoiceSlot && m_aslot[slot].m_fPresent;
}
