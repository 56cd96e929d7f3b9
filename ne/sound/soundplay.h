#pragma once

#include <cstdint>

class CBasic;
class CSound;
struct SVec4;

// Starting sound events and voice lines for game code and scripts. Each answers the playing
// sound with a reference for the caller, or null when nothing plays: for a name of -1, and
// for every request until the sound engine plays sounds. Main thread.

CSound *PlaySoundNoEmitter(uint64_t hashEvent);
// On the object's bone (-1: its root, or a character's voice bone) at the offset; without an
// object at the point. Every play of a multi-point event of the sound rules shares one instance,
// heard from each play's position.
CSound *PlaySoundOnObjectBone(uint64_t hashEvent, CBasic *pobj, int32_t bone, const SVec4 &offset);
// On the sound-rules emitter of the id; null for an id the current rules do not name.
CSound *PlaySoundOnEmitterId(uint64_t hashEvent, uint64_t oidEmitter);
// Fire and forget: no handle. A looping event never plays this way.
void PlaySoundOneShot(uint64_t hashEvent);
void PlaySoundOneShotAtPos(uint64_t hashEvent, const SVec4 &pos);
void PlaySoundOneShotOnObject(uint64_t hashEvent, CBasic *pobj);
// The voice line of a key spoken by the object (null: none), through the first event given
// (-1: the line's own), in the voice given (-1: the speaker's), after the delay in seconds.
CSound *PlayVoiceLineOnObject(uint64_t tbid, uint64_t hashEvent, CBasic *pobjSpeaker, uint64_t voice = ~0ull,
                              float secDelay = 0.0f);
// The same on the sound-rules emitter of the id.
CSound *PlayVoiceLineOnEmitterId(uint64_t tbid, uint64_t hashEvent, uint64_t oidEmitter, uint64_t voice = ~0ull,
                                 float secDelay = 0.0f);
