#include "ne/sound/soundmanager.h"

#include "ne/sound/musicowner.h"
#include "ne/script/statelistener.h"

CSoundManager g_soundmanager;

void CSoundManager::Init()
{
    // The sound engine interface and the stream manager come with the sound layer's own build;
    // until then there is no engine to start and no game object to register.
    g_musicowner.Start();
}

void CSoundManager::StartOcclusionJob()
{
    // No emitter exists yet, so there is no occlusion pass to start.
}

void CSoundManager::FinishOcclusionJob()
{
    // No occlusion job is started yet, so there is none to wait for.
}

void CSoundManager::IssueProbes()
{
    // No occlusion pass queues positions yet, so there are no probes to issue.
}

void CSoundManager::Update()
{
    // Nothing plays until a sound-info table is loaded.
}

void CSoundManager::UpdateEmitters()
{
    // No emitter exists yet and no sound engine is started to render.
}

CStateListener g_listenerSound;
