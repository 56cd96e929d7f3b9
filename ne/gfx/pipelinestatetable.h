#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CFx;

constexpr int kcbPipelineKey = 200;

// A pipeline-state object of the table. A graphics object keeps the normalised key it was made
// from; a compute object its own copy of the bytecode and the flag that picks its root
// signature.
class CPipelineState
{
public:
    uint8_t m_abKey[kcbPipelineKey] = {};
    std::vector<uint8_t> m_abBytecode;
    bool m_fSrtOnly = false;
};

// A pipeline key the cache remembers: the key's hash and the normalised key, whose first word
// is the hash of the program it belongs to.
struct SPsoCacheRecord
{
    uint32_t hash;
    uint32_t dwZero;
    uint8_t abKey[kcbPipelineKey];

    uint32_t ProgramHash() const;
};
static_assert(sizeof(SPsoCacheRecord) == 208);

// The bytecode of a compute program and whether it binds nothing through descriptor tables.
struct SComputeShader
{
    uint32_t cb;
    const void *pv;
    bool fSrtOnly;
};

// The global table of pipeline-state objects: the graphics objects by the hash of their key,
// the compute objects by the hash of their bytecode, and the cache index of the keys earlier
// runs needed, by program. A graphics entry may exist without an object: a remembered key whose
// program has not loaded yet. The compute path takes no lock: its callers do not overlap.
class CPipelineStateTable
{
public:
    // The program identity of a technique: its name hash and its effect's name hash.
    static uint32_t ProgramHashOf(const CFx *pfx);
    static uint32_t ProgramHashOf(uint64_t hashTechnique, uint64_t hashEffect);

    // Files a remembered key under its program and registers its hash. False for a key hash the
    // program already holds (a duplicate).
    bool FAddCacheRecord(const SPsoCacheRecord &rec);
    // Takes the technique's records out of the index and makes a pipeline state for each whose
    // key is registered, into the technique's list, so its known pipelines exist before they
    // are first drawn.
    void OnProgramLoad(CFx *pfx);
    // Releases the technique's pipeline states (the table keeps the objects) and files its
    // records back in the index for its next load.
    void OnProgramRecords(CFx *pfx);
    // The compute object of the bytecode, made on first use; null for no bytecode.
    CPipelineState *PComputeState(const SComputeShader &cs);

    int CComputeState() const { return int(m_mapCompute.size()); }
    int CGraphicsState() const;
    int CIndexedRecord(uint32_t hashProgram) const;

    std::unordered_map<uint32_t, std::unique_ptr<CPipelineState>> m_mapCompute;

private:
    mutable std::mutex m_mutexGraphics;
    std::unordered_map<uint32_t, std::unique_ptr<CPipelineState>> m_mapGraphics;
    mutable std::mutex m_mutexIndex;
    std::unordered_map<uint32_t, std::vector<SPsoCacheRecord>> m_mapIndex;   // not yet loaded
    std::unordered_map<uint32_t, std::vector<SPsoCacheRecord>> m_mapClaimed; // taken by a load
};

extern CPipelineStateTable g_psotable;
