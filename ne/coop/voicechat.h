#pragma once

// Voice chat between the members of a co-op session. Main thread.
class CVoiceChat
{
public:
    // Start-up phase 2: the push-to-talk controller, the encoder and the ten decoders.
    void Init();
    // Every frame, after the world's late stages.
    void Update();
    // At shutdown: destroys the decoders and the encoder.
    void Shutdown();
};

CVoiceChat *PVoiceChat();
