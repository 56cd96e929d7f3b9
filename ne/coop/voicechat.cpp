#include "ne/coop/voicechat.h"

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
