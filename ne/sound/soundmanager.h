#pragma once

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
};

extern CSoundManager g_soundmanager;

// The global signal listener of the sound layer; built before main, reacting to no signal yet.
extern CStateListener g_listenerSound;
