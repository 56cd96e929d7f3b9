#pragma once

#include <cstdint>

class CBasic;
class CSound;
struct SVec4;

// Starting sound events and voice lines for game code and scripts. Each answers the playing
// sound with a reference for the caller, or null when nothing plays: for a name of -1, and
// for every request until the sound engine plays sounds. Main thread.

CSound *PlaySoundNoEmitter(uint64_t hashEvent);
// On the object's bone (-1: its root) at the offset; without an object at the point.
CSound *PlaySoundOnObjectBone(uint64_t hashEvent, CBasic *pobj, int32_t bone, const SVec4 &offset);
// On the emitter registered under the id.
CSound *PlaySoundOnEmitterId(uint64_t hashEvent, uint64_t oidEmitter);
// The voice line of a text key spoken by the object (null: none), through the event (-1: the
// line's own).
CSound *PlayVoiceLineOnObject(uint64_t tbid, uint64_t hashEvent, CBasic *pobjSpeaker);
CSound *PlayVoiceLineOnEmitterId(uint64_t tbid, uint64_t hashEvent, uint64_t oidEmitter);
