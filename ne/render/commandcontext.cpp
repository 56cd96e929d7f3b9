#include "ne/render/commandcontext.h"

#include "ne/gfx/queuemgr.h"
#include "ne/render/fxfile.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/ndcrect.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The global generator takes no lock; contexts beginning on several threads take turns.
std::mutex s_mutexNoiseSeed;

} // namespace

CCommandContext::CCommandContext()
{
    ResetRenderState(&m_rsPending);
    ResetRenderState(&m_rsApplied);
}

void CCommandContext::ResetEngineState()
{
    uint32_t seed;
    {
        std::lock_guard<std::mutex> lock(s_mutexNoiseSeed);
        seed = IsaacGlobal().NextU32();
    }
    ResetEngineStateSeeded(seed);
}

void CCommandContext::ResetEngineStateSeeded(uint32_t seed)
{
    m_randNoise.Seed(seed);
    ResetRenderState(&m_rsPending);
    ResetRenderState(&m_rsApplied);
    // The records keep their values; only their blocks go, so the recording's first draw
    // uploads and binds every engine constant buffer again.
    for (int32_t reck = 0; reck < CONSTRECK_Max; ++reck) {
        SConstRecord &rec = m_aconstrec[reck];
        if (reck < CONSTRECK_UploadedMax)
            rec.fChanged = 1;
        rec.fRebind = 1;
        rec.block = SConstBlock{};
    }
    // The context constants' block belongs to the last recording's frame too: a flush with
    // nothing changed would otherwise leave the new command list without them.
    m_blockContextConst = SConstBlock{};
    m_grfRenderStateDirty = kgrfRenderStateAll;
    // The bindings of the last recording are gone with its command list.
    std::memset(m_akeyConstant, 0, sizeof(m_akeyConstant));
    m_wMode = 0;
    m_pfx = nullptr;
    m_pvReserved = nullptr;
}

void CCommandContext::ReinitState()
{
    ResetRenderState(&m_rsPending);
    ResetRenderState(&m_rsApplied);
    m_grfRenderStateDirty = kgrfRenderStateAll;
    m_wMode = 0;
}

void CCommandContext::ClearModeFlag()
{
    m_fMode = 0;
    m_rsPending.fTessellation = 0;
}

void CCommandContext::UnbindRenderTargetsNotIn(uint32_t grfSlot)
{
    for (uint32_t slot = 0; slot < 32; ++slot) {
        if ((m_grfTargetBound >> slot & 1) && !(grfSlot >> slot & 1)) {
            Record(GPUCMDK_SetRenderTarget);
            m_acmd.back().au[0] = slot;
        }
    }
    m_grfTargetBound = grfSlot;
}

void CCommandContext::SetScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_arectScissor[0] = left;
    m_arectScissor[1] = top;
    m_arectScissor[2] = right;
    m_arectScissor[3] = bottom;
}

void CCommandContext::SetScissorFromNdcRect(const float aflNdc[4])
{
    const int32_t *arectBound = m_rsPending.arect;
    int32_t arect[4];
    NdcRectToPixelRect(arect, aflNdc, arectBound);
    arect[0] = std::clamp(arect[0], arectBound[0], std::max(arectBound[0], arectBound[2]));
    arect[2] = std::clamp(arect[2], arectBound[0], std::max(arectBound[0], arectBound[2]));
    arect[1] = std::clamp(arect[1], arectBound[1], std::max(arectBound[1], arectBound[3]));
    arect[3] = std::clamp(arect[3], arectBound[1], std::max(arectBound[1], arectBound[3]));
    if (arect[2] > arect[0] && arect[3] > arect[1])
        SetScissorRect(arect[0], arect[1], arect[2], arect[3]);
    else
        SetScissorRect(0, 0, 0, 0);
}

uint8_t *CCommandContext::PbConstRecord(int32_t reck)
{
    if (reck < 0 || reck >= CONSTRECK_Max)
        return nullptr;
    return m_abConstRecord + IbConstRecord(reck);
}

uint32_t CCommandContext::CbConstRecord(int32_t reck)
{
    return reck < 0 || reck >= CONSTRECK_Max ? 0 : g_acbConstRecord[reck];
}

int32_t CCommandContext::IdLayoutOfConstRecord(int32_t reck)
{
    static constexpr int8_t s_aidLayout[CONSTRECK_UploadedMax] = {0, 1, 2, 4, 6, 7, 11, 8};
    return reck < 0 || reck >= CONSTRECK_UploadedMax ? -1 : s_aidLayout[reck];
}

void FlushContextConstants(CCommandContext *pctx)
{
    if (pctx->m_cbContextConst <= 0 || (pctx->m_blockContextConst.m_pv && !pctx->m_fContextConstChanged))
        return;
    SConstBlock &block = pctx->m_blockContextConst;
    AllocConstantBlock(&block, pctx, uint32_t(pctx->m_cbContextConst));
    if (!block.m_pv)
        return; // a full ring: the constants stay staged for the next try
    std::memcpy(block.m_pv, pctx->m_abContextConst, size_t(pctx->m_cbContextConst));
    pctx->m_fContextConstChanged = 0;
    constexpr uint32_t kslotMaterial = 12;
    BindConstantBlock(&block, 2, kslotMaterial, pctx);
    BindConstantBlock(&block, 1, kslotMaterial, pctx);
    if (pctx->m_rsPending.fTessellation) {
        BindConstantBlock(&block, 6, kslotMaterial, pctx);
        BindConstantBlock(&block, 5, kslotMaterial, pctx);
    }
}

void FlushEngineConstRecord(CCommandContext *pctx, int32_t reck, uint32_t stage)
{
    if (reck < 0 || reck >= CONSTRECK_UploadedMax)
        return;
    SConstRecord &rec = pctx->m_aconstrec[reck];
    const uint32_t slot = uint32_t(CCommandContext::IdLayoutOfConstRecord(reck));
    if (rec.fChanged || !rec.block.m_pv) {
        const uint32_t cb = CCommandContext::CbConstRecord(reck);
        AllocConstantBlock(&rec.block, pctx, cb);
        if (!rec.block.m_pv)
            return; // a full ring: both bytes stay set, so the next draw tries again
        std::memcpy(rec.block.m_pv, pctx->PbConstRecord(reck), cb);
        BindConstantBlock(&rec.block, stage, slot, pctx);
    } else if (rec.fRebind) {
        BindConstantBlock(&rec.block, stage, slot, pctx);
    }
    rec.fChanged = 0;
    rec.fRebind = 0;
}

void CCommandContext::End()
{
    g_queuem.QueueRecorded(s_queuekGraphics, this, m_acmd.size());
    m_acmd.clear();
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
    for (SConstRecord &rec : m_aconstrec)
        rec.fRebind = 1;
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
    // The staged words are new, so the block they were last flushed into is forgotten.
    m_blockContextConst = SConstBlock{};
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

void CCommandContext::SetContextConstFloats(uint32_t iWord, const float *afl, uint32_t c)
{
    for (uint32_t i = 0; i < c && iWord + i < uint32_t(s_cbContextConstMax / 4); ++i) {
        uint8_t *pb = m_abContextConst + 4 * (iWord + i);
        float flOld;
        std::memcpy(&flOld, pb, sizeof(flOld));
        const bool fBeyond = int32_t(4 * (iWord + i)) >= m_cbContextConst;
        // Neither a NaN nor a change of zero's sign counts as a change.
        if (!fBeyond && !(afl[i] < flOld || afl[i] > flOld))
            continue;
        std::memcpy(pb, &afl[i], sizeof(float));
        if (fBeyond)
            m_cbContextConst = int32_t(4 * (iWord + i + 1));
        m_fContextConstChanged = 1;
    }
}

void CCommandContext::SetContextConstInts(uint32_t iWord, const int32_t *an, uint32_t c)
{
    for (uint32_t i = 0; i < c && iWord + i < uint32_t(s_cbContextConstMax / 4); ++i) {
        uint8_t *pb = m_abContextConst + 4 * (iWord + i);
        int32_t nOld;
        std::memcpy(&nOld, pb, sizeof(nOld));
        const bool fBeyond = int32_t(4 * (iWord + i)) >= m_cbContextConst;
        if (!fBeyond && an[i] == nOld)
            continue;
        std::memcpy(pb, &an[i], sizeof(int32_t));
        if (fBeyond)
            m_cbContextConst = int32_t(4 * (iWord + i + 1));
        m_fContextConstChanged = 1;
    }
}

void CCommandContext::SetComputeShader(bool fSrtOnly, CPipelineState *ppso)
{
    m_fComputeSrtOnly = fSrtOnly ? 1 : 0;
    if (ppso != m_ppsoCompute) {
        m_ppsoCompute = ppso;
        m_fComputeStateChanged = 1;
    }
}
