#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CSoundEmitter;
class CSoundEmitterPos;
class CSoundInstance;
struct SVec4;

// The sound layer's share of rumbles: a rumble's sound event played on an object of the haptics
// output, its strength parameter, and the master haptics parameter. Main thread.

constexpr uint64_t khashRtpcRumbleStrength = 0xf09e285d;
constexpr uint64_t khashRtpcHapticsMaster = 0xca38ce95;

constexpr int32_t kcidSound = 656;

// A playing sound; counted (its maker holds the first reference), the last release frees it.
class CSound final : public CBasic
{
public:
    CSound() { refcount = 1; }
    // Lets go of the instance (the last handle going stamps its release) and of the position.
    ~CSound() override;
    QM_CLASS_IDENTITY(kcidSound)

    // Drops the handle's position, then stops the instance at once.
    void Stop();
    // Drops the handle's position, then fades the sound out over dt seconds (an instance's own
    // stop event when it has one); a sound without an instance stops at once for 0 or less.
    void FadeOut(float dt);
    // Posts the trigger that the name hash names on the game object of the sound's emitter, while
    // a sound-info table is loaded; the sound engine's answer, or 0 when it was not posted.
    int32_t PostTrigger(uint64_t hashTrigger);
    // Places the sound at the world point: its position's offset, or a new position without owner
    // on its emitter. The position's world point (zero without position); its facing.
    void SetPosition(const SVec4 &pos);
    SVec4 GetPosition() const;
    void SetDirection(const SVec4 &dir);
    // The play position in seconds, tracked once turned on before the sound starts.
    float GetPlaySeconds() const;
    // Before the sound starts only.
    void EnablePlayPosition();
    // Script members: whether it is active; whether its play position is tracked (turning
    // tracking on, before the sound starts; turning it off does nothing).
    bool FIsPlaying() const;
    bool FTracksPlayPosition() const;
    void SetTrackPlayPosition(bool fTrack);

    uint64_t m_hashEvent = 0;
    bool m_fActive = true; // not started, pending or playing
    bool m_fTrackPlayPosition = false;
    float m_rStrength = 1.0f;            // the rumble strength parameter
    float m_secPlay = 0.0f;              // seconds played, while tracked
    float m_dtFadeOut = -1.0f;           // seconds of the fade-out asked for; -1 while none was
    CSoundEmitter *m_pemitter = nullptr; // what it plays on; null while on nothing
    CSoundInstance *m_pinstance = nullptr; // the play; one handle of it
    CSoundEmitterPos *m_ppos = nullptr;     // the position the handle placed; one reference

private:
    // The handle's position goes; freed at once when nothing else holds it.
    void DropPosition();
    // A multi-point play goes on while other handles keep positions on it.
    bool FSharedPlayGoesOn() const;
};

bool FIsSoundActive(const CSound *psound);
void ReleaseSound(CSound *psound);
// Sets a parameter on one playing sound.
void SetGlobalRtpc(uint64_t hashParam, float value, CSound *psound);
// The duration of an event from the loaded banks; false when no bank has it.
bool FindSoundBankEntry(uint64_t hashEvent, float *pdtDuration);
// The haptics output emitter's parameters.
void SetHapticsEmitterRtpc(uint64_t hashParam, float value);
float HapticsMasterLevel();
