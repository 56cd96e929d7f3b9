#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CFx;

// A pipeline-state object of the table. A compute object keeps its own copy of the bytecode
// and the flag that picks its root signature.
class CPipelineState
{
public:
    std::vector<uint8_t> m_abBytecode;
    bool m_fSrtOnly = false;
};

// The bytecode of a compute program and whether it binds nothing through descriptor tables.
struct SComputeShader
{
    uint32_t cb;
    const void *pv;
    bool fSrtOnly;
};

// The global table of pipeline-state objects: the compute objects by the hash of their
// bytecode. The compute path takes no lock: its callers do not overlap.
class CPipelineStateTable
{
public:
    // Creates the pipeline states the cache recorded for the technique into its list. No
    // cache records are kept in memory yet, so the list stays as it is.
    void OnProgramLoad(CFx *pfx);
    // Releases the technique's pipeline states; the table keeps the objects.
    void OnProgramRecords(CFx *pfx);
    // The compute object of the bytecode, made on first use; null for no bytecode.
    CPipelineState *PComputeState(const SComputeShader &cs);

    int CComputeState() const { return int(m_mapCompute.size()); }

    std::unordered_map<uint32_t, std::unique_ptr<CPipelineState>> m_mapCompute;
};

extern CPipelineStateTable g_psotable;
