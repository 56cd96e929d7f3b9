#pragma once

// The voice-chat audio service (service slot 34): capture and playback streams of the co-op
// voice chat, serviced once per frame on the main thread.
namespace qv {

class IQvVoice
{
public:
    virtual ~IQvVoice() = default;
    virtual void Update() = 0;
};

IQvVoice *NewVoice();

} // namespace qv
