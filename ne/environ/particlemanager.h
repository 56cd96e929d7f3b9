#pragma once

#include "ne/core/hashmap.h"

#include <cstdint>
#include <vector>

class CCommandContext;
class CGpuBuffer;
struct SParticleEmitterNewData;
struct SParticleFragmentSetData;

// The GPU particle systems. One global object (g_particlemgr), built before the program's entry
// point; main thread; its frame job runs on a worker.
class CParticleManager
{
public:
    CParticleManager() = default;
    ~CParticleManager();
    CParticleManager(const CParticleManager &) = delete;
    CParticleManager &operator=(const CParticleManager &) = delete;

    // Start-up phase 2.
    static void InitResources();
    // Per frame, early.
    static void SubmitFrameJob();
    // Per frame, before the views are submitted.
    static void Update(CCommandContext *pctx);
    // Per frame, after the views are submitted.
    static void SyncSoundsCompute();
    // Per frame, after the world's end of frame.
    static void EndFrame();

    // The emitter definitions drawn through sort buckets, in the order they were linked; a
    // definition's position is its render record's index, so every change marks the records
    // for rebuilding.
    void AddBucketedEmitter(SParticleEmitterNewData *pemitter);
    void RemoveBucketedEmitter(SParticleEmitterNewData *pemitter);
    const std::vector<SParticleEmitterNewData *> &BucketedEmitters() const { return m_apemitterBucketed; }

    // Fragment GPU buffers shared by 64-bit key. Every linked fragment entry of a key holds one
    // use; the buffer is created from the first entry's records (cElement records of 48 bytes)
    // and released with the last use.
    void UseFragmentBuffer(uint64_t key, const void *pvRecords, uint32_t cElement);
    void UnuseFragmentBuffer(uint64_t key);
    // Null when no linked entry has the key.
    const CGpuBuffer *PFragmentBuffer(uint64_t key) const;
    int CFragmentBuffer() const { return m_mpkeyfragbuf.C(); }

    // The linked fragment sets, in link order.
    void AddFragmentSet(SParticleFragmentSetData *pset) { m_apfragset.push_back(pset); }
    void RemoveFragmentSet(SParticleFragmentSetData *pset);
    const std::vector<SParticleFragmentSetData *> &FragmentSets() const { return m_apfragset; }

    bool m_fDefinitionsChanged = false; // the per-definition data is rebuilt by the next update

private:
    struct SFragmentBuffer;
    SFragmentBuffer *PFragmentBufferRecord(uint64_t key) const;

    std::vector<SParticleEmitterNewData *> m_apemitterBucketed;
    CHashMap m_mpkeyfragbuf; // fragment key -> SFragmentBuffer, owned
    std::vector<SParticleFragmentSetData *> m_apfragset;
};

extern CParticleManager g_particlemgr;
