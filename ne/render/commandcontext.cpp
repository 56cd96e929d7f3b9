#include "ne/render/commandcontext.h"

#include "ne/render/fxfile.h"
#include "ne/render/gpubuffer.h"

#include <cstring>
#include <new>

CCommandContext::CCommandContext()
{
    ResetRenderState(&m_rsPending);
    ResetRenderState(&m_rsApplied);
}

void CCommandContext::Record(gpucmdk kind, const void *pv0, const void *pv1, const void *pv2)
{
    SGpuCommand cmd = {};
    cmd.kind = kind;
    cmd.apv[0] = pv0;
    cmd.apv[1] = pv1;
    cmd.apv[2] = pv2;
    m_acmd.push_back(static_cast<SGpuCommand &&>(cmd));
}

void CCommandContext::SetConstantBuffers(uint32_t stage, uint32_t slot, const SGpuRange *arange, uint32_t c)
{
    for (uint32_t i = 0; i < c && slot + i < s_cConstantSlot; ++i) {
        const uint64_t key = arange[i].Key64();
        if (m_akeyConstant[slot + i] == key)
            continue;
        m_akeyConstant[slot + i] = key;
        Record(GPUCMDK_SetConstantBuffer, &arange[i]);
        SGpuCommand &cmd = m_acmd.back();
        cmd.au[0] = slot + i;
        cmd.au[1] = key;
        cmd.au[2] = arange[i].CountOrSize();
        cmd.au[3] = stage;
    }
}

void InitEngineCommandContext(void *pvStorage)
{
    new (pvStorage) CCommandContext;
}

int LookupFxSlotKind(uint8_t stage)
{
    static constexpr uint8_t s_astagek[8] = {2, 6, 4, 1, 5, 2, 4, 3};
    return stage < 8 ? s_astagek[stage] : 0;
}

void CCommandContext::SetTechnique(const CFx *pfx)
{
    m_pfx = pfx;
    m_fRebindConstants = 1;
}

void CCommandContext::SetSamplerSlots(int first, int count, const CSamplerDesc *adesc)
{
    if (first < 0 || first >= s_cSamplerSlot)
        return;
    for (int i = 0; i < count && first + i < s_cSamplerSlot; ++i) {
        m_asampler[first + i] = adesc[i];
        if (first + i > m_isamplerTouched)
            m_isamplerTouched = first + i;
    }
}

void CCommandContext::SetContextConstants(const SFxParamBlock *pblock)
{
    if (!pblock) {
        m_cbContextConst = 0;
        return;
    }
    // A block longer than the context's constants (damaged data) is cut to them.
    int64_t cb = pblock->cDefault > 0 ? int64_t(pblock->cDefault) * 4 : 0;
    if (cb > s_cbContextConstMax)
        cb = s_cbContextConstMax;
    std::memcpy(m_abContextConst, pblock->PDefaults(), size_t(cb));
    m_cbContextConst = int32_t(cb);
    m_fContextConstChanged = 1;
}

void CCommandContext::SetComputeShader(bool fSrtOnly, CPipelineState *ppso)
{
    m_fComputeSrtOnly = fSrtOnly ? 1 : 0;
    if (ppso != m_ppsoCompute) {
        m_ppsoCompute = ppso;
        m_fComputeStateChanged = 1;
    }
}
