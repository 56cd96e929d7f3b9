#include "ne/sound/soundpausethunk.h"

#include "ne/sound/soundmodes.h"

CSoundPauseThunk::CSoundPauseThunk(int32_t pausek) : m_mode(pausek)
{
    AcquireSoundMode(m_mode);
}

CSoundPauseThunk::~CSoundPauseThunk()
{
    ReleaseSoundMode(m_mode);
}
