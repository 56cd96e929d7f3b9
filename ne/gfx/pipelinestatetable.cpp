#include "ne/gfx/pipelinestatetable.h"

#include "ne/core/hashname.h"
#include "ne/render/fx.h"
#include "ne/render/fxfile.h"

#include <cstring>

CPipelineStateTable g_psotable;

uint32_t SPsoCacheRecord::ProgramHash() const
{
    uint32_t hash;
    std::memcpy(&hash, abKey, sizeof(hash));
    return hash;
}

uint32_t CPipelineStateTable::ProgramHashOf(uint64_t hashTechnique, uint64_t hashEffect)
{
    const uint64_t aqw[2] = {hashTechnique, hashEffect};
    return HashBytes997(sizeof(aqw), aqw, 0);
}

uint32_t CPipelineStateTable::ProgramHashOf(const CFx *pfx)
{
    const uint64_t hashTechnique = pfx->m_ptechdesc ? pfx->m_ptechdesc->hashName : 0;
    const uint64_t hashEffect = pfx->m_pfxfile ? pfx->m_pfxfile->m_hashName : 0;
    return ProgramHashOf(hashTechnique, hashEffect);
}

bool CPipelineStateTable::FAddCacheRecord(const SPsoCacheRecord &rec)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexIndex);
        std::vector<SPsoCacheRecord> &vecrec = m_mapIndex[rec.ProgramHash()];
        for (const SPsoCacheRecord &recAt : vecrec) {
            if (recAt.hash == rec.hash)
                return false;
        }
        vecrec.push_back(rec);
        vecrec.back().dwZero = 0;
    }
    std::lock_guard<std::mutex> lock(m_mutexGraphics);
    m_mapGraphics.try_emplace(rec.hash);
    return true;
}

void CPipelineStateTable::OnProgramLoad(CFx *pfx)
{
    const uint32_t hashProgram = ProgramHashOf(pfx);
    std::vector<SPsoCacheRecord> vecrec;
    {
        std::lock_guard<std::mutex> lock(m_mutexIndex);
        auto it = m_mapIndex.find(hashProgram);
        if (it == m_mapIndex.end())
            return;
        vecrec = std::move(it->second);
        m_mapIndex.erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexGraphics);
        for (const SPsoCacheRecord &rec : vecrec) {
            auto it = m_mapGraphics.find(rec.hash);
            if (it == m_mapGraphics.end())
                continue;
            if (!it->second) {
                it->second = std::make_unique<CPipelineState>();
                std::memcpy(it->second->m_abKey, rec.abKey, sizeof(rec.abKey));
            }
            pfx->m_arypso.Append(it->second.get());
        }
    }
    std::lock_guard<std::mutex> lock(m_mutexIndex);
    std::vector<SPsoCacheRecord> &vecClaimed = m_mapClaimed[hashProgram];
    vecClaimed.insert(vecClaimed.end(), vecrec.begin(), vecrec.end());
}

void CPipelineStateTable::OnProgramRecords(CFx *pfx)
{
    pfx->m_arypso.m_c = 0;
    const uint32_t hashProgram = ProgramHashOf(pfx);
    std::lock_guard<std::mutex> lock(m_mutexIndex);
    auto it = m_mapClaimed.find(hashProgram);
    if (it == m_mapClaimed.end())
        return;
    // Techniques of one program share its records: the index takes each key once.
    std::vector<SPsoCacheRecord> &vecrec = m_mapIndex[hashProgram];
    for (const SPsoCacheRecord &rec : it->second) {
        bool fHeld = false;
        for (const SPsoCacheRecord &recAt : vecrec)
            fHeld = fHeld || recAt.hash == rec.hash;
        if (!fHeld)
            vecrec.push_back(rec);
    }
    m_mapClaimed.erase(it);
}

int CPipelineStateTable::CGraphicsState() const
{
    std::lock_guard<std::mutex> lock(m_mutexGraphics);
    int c = 0;
    for (const auto &entry : m_mapGraphics)
        c += entry.second ? 1 : 0;
    return c;
}

int CPipelineStateTable::CIndexedRecord(uint32_t hashProgram) const
{
    std::lock_guard<std::mutex> lock(m_mutexIndex);
    auto it = m_mapIndex.find(hashProgram);
    return it == m_mapIndex.end() ? 0 : int(it->second.size());
}

CPipelineState *CPipelineStateTable::PComputeState(const SComputeShader &cs)
{
    if (!cs.pv || cs.cb == 0)
        return nullptr;
    // The hash is the identity: programs of equal hash share one object.
    const uint32_t hash = HashBytes997(cs.cb, cs.pv, 0);
    std::unique_ptr<CPipelineState> &ppso = m_mapCompute[hash];
    if (!ppso) {
        ppso = std::make_unique<CPipelineState>();
        const auto *pb = static_cast<const uint8_t *>(cs.pv);
        ppso->m_abBytecode.assign(pb, pb + cs.cb);
        ppso->m_fSrtOnly = cs.fSrtOnly;
    }
    return ppso.get();
}
