#pragma once

#include <cstdint>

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

// One play of a sound event on an emitter, from its creation to its end: posted once its start
// time comes, followed while it plays, ended when the engine reports the end, when it is stopped
// or when nothing holds it any more. From the "CSoundInstance" slot heap, in its emitter's
// instance list; the emitter update frees it once finalised with no handle left. Main thread,
// but for the engine's end reports, which go through a locked ring.
class CSoundInstance
{
public:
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
    // Not yet posted, or posted and still playing.
    bool FActive() const;
    // One handle more or less; the last one going stamps the release time.
    void AddHandle() { ++m_cHandle; }
    void ReleaseHandle();
    // Unlinks it from its emitter and returns it to its slot heap.
    void Free();

    int32_t m_cHandle = 0;
    uint64_t m_hashEvent = 0;
    int32_t m_tickRelease;   // TICK_NEVER while held
    int32_t m_tickStart = 0; // the earliest time the event may be posted
    int32_t m_tickPlayStart; // TICK_NEVER before the post
    int32_t m_tickStop;      // TICK_NEVER until a fade or stop event is asked for
    int32_t m_tickFadeEnd;   // TICK_NEVER while no fade runs
    uint32_t m_idPlaying = 0;
    uint32_t m_idStopPlaying = 0; // the stop event's play
    uint32_t m_idEvent = 0;
    uint32_t m_idStopEvent = 0;
    uint8_t m_fLooping = 0;
    int32_t m_state = SOUNDINSTS_Created;
    CSoundEmitter *m_pemitter = nullptr;
    CSoundInstance *m_pinstNext = nullptr; // the emitter's instance list
    CSoundInstance *m_pinstPrev = nullptr;

private:
    CSoundInstance();
    bool FStep();
    void Start();
    void StopIds();
};
