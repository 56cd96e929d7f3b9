#include "ne/sound/soundstatepusher.h"

#include "ne/sound/soundstates.h"

CSoundStatePusher::CSoundStatePusher(uint64_t hashGroup, uint64_t hashState, int32_t pri)
    : m_idEntry(PushSoundStateByName(hashGroup, hashState, pri))
{
}

void CSoundStatePusher::InitByIndex(uint64_t hashGroup, int32_t index, int32_t pri)
{
    m_idEntry = PushSoundStateFromTable(hashGroup, index, pri);
}

CSoundStatePusher::~CSoundStatePusher()
{
    PopSoundState(m_idEntry);
}
