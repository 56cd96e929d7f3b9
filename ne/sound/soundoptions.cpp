#include "ne/sound/soundoptions.h"

#include "extern/standin/soundengine/soundengine.h"

#include <unordered_map>

namespace {

int32_t s_speakerConfiguration = 0;

std::unordered_map<uint32_t, int32_t> &MpStateGroup()
{
    static std::unordered_map<uint32_t, int32_t> s_mp;
    return s_mp;
}

} // namespace

void SetSpeakerConfiguration(int32_t value)
{
    if (value >= 0 && value < kcSpeakerConfiguration)
        s_speakerConfiguration = value;
}

int32_t SpeakerConfiguration()
{
    return s_speakerConfiguration;
}

void SetGlobalParameter(uint32_t idParam, float value)
{
    sndeng::SetRTPCValue(idParam, value, sndeng::kgameobjGlobal);
}

float GlobalParameter(uint32_t idParam, float fallback)
{
    float value;
    return sndeng::FGetRTPCValue(idParam, sndeng::kgameobjGlobal, &value) ? value : fallback;
}

void SetSoundStateGroup(uint32_t idGroup, bool fSecond)
{
    MpStateGroup()[idGroup] = fSecond ? 1 : 0;
}

int32_t SoundStateGroup(uint32_t idGroup)
{
    auto it = MpStateGroup().find(idGroup);
    return it == MpStateGroup().end() ? -1 : it->second;
}
