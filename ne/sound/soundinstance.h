#pragma once

#include "ne/core/str.h"

#include <atomic>
#include <cstdint>

class CBasic;
class CSoundEmitter;

// Life states of a sound instance.
enum : int32_t
{
    SOUNDINSTS_Finalised = -1, // callbacks cancelled, waiting to be freed
    SOUNDINSTS_Created = 0,    // not yet posted
    SOUNDINSTS_Playing = 1,
    SOUNDINSTS_Stopping = 2,
    SOUNDINSTS_Ended = 3, // by itself, or stopped before it was posted
    SOUNDINSTS_Stopped = 4,
    SOUNDINSTS_Failed = 5, // unknown event, failed post, killed, or cut off
};

// The cookie of the one external source a voice line or media file plays through.
constexpr uint32_t kcookieExternalSource = 0x9a2997e4;

// One play of a sound event on an emitter, from its creation to its end: posted once its start
// time comes, followed while it plays, ended when the engine reports the end, when it is stopped
// or when nothing holds it any more. From the "CSoundInstance" slot heap, in its emitter's
// instance list; the emitter update frees it once finalised with no handle left. Main thread,
// but for the engine's end and marker reports, which go through a locked ring and atomic bits.
class CSoundInstance
{
public:
    static constexpr int kcMarkerMax = 8;

    // A new instance of the event on the emitter, appended to its list, state 0 for an event the
    // sound-info table knows and 5 otherwise; null when the slot heap is exhausted.
    static CSoundInstance *PNew(CSoundEmitter *pemitter, uint64_t hashEvent);
    // The engine's end reports since the last call: a matching playing id is forgotten.
    static void TakeEndReports();

    // Runs the state until it stops changing.
    void Update();
    // Ends it at once: nothing more is heard.
    void Stop();
    // Before the post: never plays. Playing: its stop event, else a fade of the event over dt
    // seconds; it ends once the fade is over (20 s at most).
    void FadeOut(float dt);
    void Kill();
    // At once and for good: callbacks cancelled, ids forgotten, state -1.
    void Finalise();
    // Not yet posted, or posted and still playing.
    bool FActive() const;
    // One handle more or less; the last one going stamps the release time.
    void AddHandle() { ++m_cHandle; }
    void ReleaseHandle();
    // Unlinks it from its emitter and returns it to its slot heap.
    void Free();

    // The seek asked for when there is one, else the last measured play position.
    float GetPlaySeconds() const;
    // The same, predicting a fifteenth of a second ahead but not past the maximum duration.
    float GetPlaySecondsPredicted() const;
    // The seek asked for, else the play position once measured, else the seconds since the post.
    float GetPlaySecondsOrElapsed() const;
    // A negative time asks for none.
    void SetSeekSeconds(float sec) { m_secSeek = sec >= 0.0f ? sec : -1.0f; }
    // Before the post only: the play position is measured while it plays.
    void EnablePlayPosition();
    void SetStartDelay(float sec);
    // The media file it plays through as its external source (without extension; empty: none).
    void SetFileName(const CStr &strFile) { m_strFile = strFile; }
    // The speaker's speech record it keeps while it plays (counted; null: none).
    void SetSpeechRecord(CBasic *pspeech);
    // Watches a marker label (compared without case): its bit index, -1 once 8 are watched or
    // once posted.
    int32_t AddMarker(const char *pszLabel);
    bool FMarkerHit(int32_t iMarker) const;
    // Clears the marker's bit; the bits before.
    uint32_t ClearMarkerHit(int32_t iMarker);
    // The engine's thread: the label's bit is set.
    void OnMarker(const char *pszLabel);

    int32_t m_cHandle = 0;
    uint64_t m_hashEvent = 0;
    int32_t m_modeStamp = -1; // the sound mode held at creation, -1 none
    int32_t m_tickRelease;    // TICK_NEVER while held
    int32_t m_tickStop;       // TICK_NEVER until a fade or stop event is asked for
    int32_t m_tickFade;       // TICK_NEVER until a fade action was sent
    int32_t m_tickFadeEnd;    // TICK_NEVER while no fade runs
    int32_t m_tickStart = 0;  // the earliest time the event may be posted
    int32_t m_tickPlayStart;  // TICK_NEVER before the post
    int32_t m_idLine = -1;    // voice line, -1 none
    float m_secMaxDuration = 0.0f; // 0 none
    CStr m_strFile;
    CBasic *m_pspeech = nullptr; // counted
    uint32_t m_idPlaying = 0;
    uint32_t m_idStopPlaying = 0; // the stop event's play
    float m_secPlay = 0.0f;       // last measured play position
    float m_secSeek = -1.0f;      // -1 none
    uint32_t m_idEvent = 0;
    uint32_t m_idStopEvent = 0;
    uint8_t m_fLooping = 0;
    int32_t m_state = SOUNDINSTS_Created;
    uint8_t m_fKeep = 0;
    uint8_t m_fTrackPosition = 0;
    uint8_t m_fSinglePosition = 0; // the play position comes from the one-source query
    uint8_t m_fOccludable = 1;
    uint8_t m_fWantsHeroDistance = 1;
    uint8_t m_fWantsClosingSpeed = 1;
    CSoundEmitter *m_pemitter = nullptr;
    CSoundInstance *m_pinstNext = nullptr; // the emitter's instance list
    CSoundInstance *m_pinstPrev = nullptr;
    CStr *m_astrMarker = nullptr; // kcMarkerMax labels once the first is added
    int32_t m_cMarker = 0;
    std::atomic<uint32_t> m_grfMarkerHit{0};

private:
    CSoundInstance();
    bool FStep();
    void Start();
    void StopIds();
    void ReleaseSpeech();
    // Measures the play position, or applies a pending seek.
    void TrackPlayPosition();
};
