#pragma once

#include <cstdint>

// The sound layer's world-level services that warps and the start-up sequence call: ambient
// pauses, the world-sound unload counter, global events and the mode's sound packages. One
// record; main thread.
struct SWorldSound
{
    int32_t cAmbientPause = 0; // holds of the ambient emitters' pause
    int32_t cUnload = 0;       // the unload counter, never below 0
    int32_t cUnloadStep = 0;   // world-sound unload steps run
    int32_t cWorldSoundStop = 0;
    uint32_t idEventLast = 0; // the last global event posted
    int32_t cEvent = 0;       // global events posted
    int32_t modePackages = -1; // the sound mode whose packages are loaded; -1 none
    int32_t stateLoad = 0;     // the sound manager's package load: 0 idle, 1..2 loading, 3 loaded
    int32_t cArchiveMount = 0; // mounts of the localised streamed archive
    int32_t languageArchive = -1;
};

extern SWorldSound g_worldsound;

void PauseAmbientEmitters();
void ResumeAmbientEmitters();
void SoundUnloadCounterRaise();
void SoundUnloadCounterLower();
void SoundUnloadStep();
void StopWorldSounds();
// Posts a sound event on the fixed game object "Engine", without callback, while a sound-info
// table is loaded.
void PostGlobalSoundEvent(uint32_t idEvent);
// The warp's sounds: the package change's event, after which every sound is over at once; and
// the world change's, which marks the warp sound posted.
void PostPackageChangeSound();
void PostWorldChangeSound();
// The packages of the sound mode: "init_sound.sprig", "common_sound.sprig" and the mode's own.
void LoadModeSoundPackages(int mode);
// Re-mounts the voice language's streamed archive when the language changed, or when forced.
void ReloadLocalizedSoundArchive(bool fForce);
// The package load: a step starts it (again, once loaded), the frame step advances it to
// loaded (3).
void SoundPackageLoadStep(int step);
void SoundManagerFrameStep();
