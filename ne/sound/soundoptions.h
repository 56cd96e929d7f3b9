#pragma once

#include <cstdint>

// The sound engine's settings that the profile's options apply at once: the speaker
// configuration, global parameters and state-group switches. The sound engine runs silent here,
// so each keeps its state for whoever reads it back (the parameters in the engine). Main thread.

constexpr int32_t kcSpeakerConfiguration = 7; // "HomeTheater" .. "Headphones3D"

// 0..6; other values are ignored.
void SetSpeakerConfiguration(int32_t value);
int32_t SpeakerConfiguration();

// A parameter of every game object, set at once.
void SetGlobalParameter(uint32_t idParam, float value);
// The last value set; fallback when never set.
float GlobalParameter(uint32_t idParam, float fallback);

// Sets one of the two states of a state group.
void SetSoundStateGroup(uint32_t idGroup, bool fSecond);
// -1 while never set, else 0 or 1.
int32_t SoundStateGroup(uint32_t idGroup);
