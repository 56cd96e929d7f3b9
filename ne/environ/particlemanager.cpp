#include "ne/environ/particlemanager.h"

#include "ne/gfx/gpuupload.h"
#include "ne/render/gpujob.h"

#include <algorithm>

namespace {

constexpr uint32_t kcbFragmentRecord = 48;
constexpr uint32_t kgrfCreateFragmentBuffer = 2050;

// The map's hash of a fragment key: its two halves folded.
uint32_t HashFragmentKey(uint64_t key)
{
    return uint32_t(key >> 32) ^ uint32_t(key);
}

} // namespace

struct CParticleManager::SFragmentBuffer
{
    CGpuBuffer buf;
    int32_t cUse = 0; // linked entries of the key
};

CParticleManager g_particlemgr;

CParticleManager::~CParticleManager()
{
    m_mpkeyfragbuf.ForEach(
        [](const CHashMap::SNode &node) { delete reinterpret_cast<SFragmentBuffer *>(node.value); });
}

void CParticleManager::InitResources()
{
    // The particle buffers are created with the particle techniques, which are not loaded yet.
}

void CParticleManager::SubmitFrameJob()
{
    // The render records of the bucketed emitters are built with the particle draw, which is not
    // built yet.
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

void CParticleManager::AddBucketedEmitter(SParticleEmitterNewData *pemitter)
{
    m_apemitterBucketed.push_back(pemitter);
    m_fDefinitionsChanged = true;
}

void CParticleManager::RemoveBucketedEmitter(SParticleEmitterNewData *pemitter)
{
    auto it = std::find(m_apemitterBucketed.begin(), m_apemitterBucketed.end(), pemitter);
    if (it == m_apemitterBucketed.end())
        return;
    // The later definitions move down one place: their records must follow.
    m_apemitterBucketed.erase(it);
    m_fDefinitionsChanged = true;
}

CParticleManager::SFragmentBuffer *CParticleManager::PFragmentBufferRecord(uint64_t key) const
{
    const uint64_t *pvalue = m_mpkeyfragbuf.PFind(HashFragmentKey(key), key);
    return pvalue ? reinterpret_cast<SFragmentBuffer *>(*pvalue) : nullptr;
}

void CParticleManager::UseFragmentBuffer(uint64_t key, const void *pvRecords, uint32_t cElement)
{
    if (SFragmentBuffer *pfragbuf = PFragmentBufferRecord(key)) {
        ++pfragbuf->cUse;
        return;
    }
    auto *pfragbuf = new SFragmentBuffer;
    pfragbuf->cUse = 1;
    pfragbuf->buf.Create(kcbFragmentRecord, cElement, kgrfCreateFragmentBuffer);
    UploadToNewBuffer(pvRecords, size_t(cElement) * kcbFragmentRecord, &pfragbuf->buf, 0);
    m_mpkeyfragbuf.Insert(HashFragmentKey(key), key, reinterpret_cast<uint64_t>(pfragbuf));
}

void CParticleManager::UnuseFragmentBuffer(uint64_t key)
{
    SFragmentBuffer *pfragbuf = PFragmentBufferRecord(key);
    if (!pfragbuf || --pfragbuf->cUse > 0)
        return;
    m_mpkeyfragbuf.FRemove(HashFragmentKey(key), key);
    pfragbuf->buf.Release();
    delete pfragbuf;
}

const CGpuBuffer *CParticleManager::PFragmentBuffer(uint64_t key) const
{
    const SFragmentBuffer *pfragbuf = PFragmentBufferRecord(key);
    return pfragbuf ? &pfragbuf->buf : nullptr;
}

void CParticleManager::RemoveFragmentSet(SParticleFragmentSetData *pset)
{
    auto it = std::find(m_apfragset.begin(), m_apfragset.end(), pset);
    if (it != m_apfragset.end())
        m_apfragset.erase(it);
}
