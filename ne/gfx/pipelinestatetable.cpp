#include "ne/gfx/pipelinestatetable.h"

#include "ne/core/hashname.h"
#include "ne/render/fx.h"

CPipelineStateTable g_psotable;

void CPipelineStateTable::OnProgramLoad(CFx *) {}

void CPipelineStateTable::OnProgramRecords(CFx *pfx)
{
    pfx->m_arypso.m_c = 0;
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
