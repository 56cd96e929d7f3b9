#pragma once

#include "ne/math/xform.h"

#include <cstdint>

#include <vector>

class CBasic;
class CListener;
class CSoundEmitter;
class CSoundEmitterPos;
class CStateListener;

// The sound layer's one object: it starts the sound engine at start-up and
// runs the layer's share of every frame in five calls at fixed points of the
// engine's frame, in this order: StartOcclusionJob, FinishOcclusionJob,
// IssueProbes, Update, UpdateEmitters. There is no shutdown step.
// Constructed by a static initialiser; main thread only.
class CSoundManager
{
public:
    // Once, in start-up phase 2, after the file-request pool and before the
    // movie manager.
    void Init();

    // Right after the frame clock has ticked.
    void StartOcclusionJob();
    // Right after the render set-up.
    void FinishOcclusionJob();
    // Once per frame in the world step, or in the paused branch while views run.
    void IssueProbes();
    // After the contact-effect update.
    void Update();
    // Late in the frame.
    void UpdateEmitters();

    // A one-shot at the world point read from the address at the next Update; the caller keeps
    // the point alive until then. The requester and label do not change the play.
    void QueueOneShot(CBasic *pobjRequester, const char *pszSource, uint64_t hashEvent, const SVec4 *ppos);

    // Places the listener between the current camera and its focus, smoothed, unless sound
    // mode 9 holds it; part of Update.
    void UpdateListener();
    // Hands the listener's transform to the sound engine's listener objects; part of Update.
    void SendListenerTransform() const;

    // The listener: its axes, position, the inverse of its frame, its motion (units per second)
    // and where the last moved test marked it.
    SVec4 m_vecListenerFront = g_vecXAxis;
    SVec4 m_vecListenerSide = g_vecYAxis;
    SVec4 m_vecListenerTop = g_vecZAxis;
    SVec4 m_posListener = g_vecOrigin;
    SXform m_xformListenerInv = g_xformIdentity;
    SVec4 m_vecListenerMotion = g_vecZero;
    SVec4 m_posListenerMark = g_vecOrigin;
    bool m_fListenerMoved = false;         // more than 40 units from the mark this frame
    uint64_t m_hashAreaListener = ~0ull;   // the sound area the listener is in, -1 unknown
    std::vector<CListener *> m_aplistener; // the placed listeners, in no order; not held
    int32_t m_cStartMute = 0;              // while above 0 no new sound starts
    int32_t m_cVoiceLimit = 0;             // the voice limit last given to the sound engine

    // The occlusion pass over one emitter: positions near or far decided at once, probes queued
    // for the others that want one.
    void OcclusionPassEmitter(CSoundEmitter *pemitter);
    // A freed position leaves this frame's probe queue.
    void ForgetQueuedProbe(const CSoundEmitterPos *ppos);
    // A freed emitter is no longer where the next occlusion pass starts.
    void ForgetOcclusionStart(const CSoundEmitter *pemitter);

    // This frame's probe queue of the occlusion pass: at most 25 positions (null: freed since)
    // and their summed listener distance; the emitter where the next pass starts (not held).
    static constexpr int kcProbeMax = 25;
    CSoundEmitterPos *m_apposProbe[kcProbeMax] = {};
    int32_t m_cProbe = 0;
    float m_distProbeSum = 0.0f;
    CSoundEmitter *m_pemitterOcclusionNext = nullptr;

    struct SQueuedOneShot
    {
        uint64_t m_hashEvent;
        const SVec4 *m_ppos;
    };
    std::vector<SQueuedOneShot> m_aryoneshot; // played at the next Update
};

extern CSoundManager g_soundmanager;

// The global signal listener of the sound layer; built before main, reacting to no signal yet.
extern CStateListener g_listenerSound;
