// Sound natives: stopping sounds, sound states and their holders, sound pauses, and pad rumbles.

#include "ne/input/joy.h"
#include "ne/natives/nativebodies.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundpausethunk.h"
#include "ne/sound/soundstatepusher.h"
#include "ne/sound/soundstates.h"

void NativeStopSnd(const CGlobalNativeCtx *, CSound *snd, float dtfade)
{
    if (snd)
        snd->FadeOut(dtfade);
}

void NativeSetSoundState(const CGlobalNativeCtx *, uint64_t oidgroup, uint64_t oidvalue, int32_t pri)
{
    OverrideSoundStateByName(oidgroup, oidvalue, pri);
}

CSoundStatePusher *NativeSndStPushCreate(const CGlobalNativeCtx *, uint64_t oidgroup, uint64_t oidvalue, int32_t pri)
{
    return new CSoundStatePusher(oidgroup, oidvalue, pri);
}

CSoundPauseThunk *NativeSoundPauseCreate(const CGlobalNativeCtx *, int32_t pausek)
{
    return new CSoundPauseThunk(pausek);
}

int32_t NativeStartRumble(const CGlobalNativeCtx *, uint64_t oidnamehaptic, float dt, float u)
{
    return g_pjoyGlobal ? g_pjoyGlobal->StartRumble(oidnamehaptic, dt, u, nullptr) : -1;
}

int32_t NativeStartRumblePreset(const CGlobalNativeCtx *, int32_t rumk, float dt, float u)
{
    return g_pjoyGlobal ? g_pjoyGlobal->StartRumblePreset(rumk, dt, u) : -1;
}
