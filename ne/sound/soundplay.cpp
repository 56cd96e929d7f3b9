#include "ne/sound/soundplay.h"

// No sound engine plays sounds yet: every request is refused, so nothing seems to play
// that never ends.

CSound *PlaySoundNoEmitter(uint64_t)
{
    return nullptr;
}

CSound *PlaySoundOnObjectBone(uint64_t, CBasic *, int32_t, const SVec4 &)
{
    return nullptr;
}

CSound *PlaySoundOnEmitterId(uint64_t, uint64_t)
{
    return nullptr;
}

CSound *PlayVoiceLineOnObject(uint64_t, uint64_t, CBasic *)
{
    return nullptr;
}

CSound *PlayVoiceLineOnEmitterId(uint64_t, uint64_t, uint64_t)
{
    return nullptr;
}
