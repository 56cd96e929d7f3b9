#include "ne/environ/particlemanager.h"

void CParticleManager::InitResources()
{
    // The particle buffers are created with the particle techniques, which are not loaded yet.
}

void CParticleManager::SubmitFrameJob()
{
    // No emitter definition is loaded, so there are no render records to refresh.
}

void CParticleManager::Update(CCommandContext *)
{
    // No particle system is spawned, so there is nothing to simulate.
}

void CParticleManager::SyncSoundsCompute()
{
    // The simulation does not run on the compute queue, so there is nothing to read back.
}

void CParticleManager::EndFrame()
{
    // No particle job was submitted this frame, so there is nothing to wait for.
}
