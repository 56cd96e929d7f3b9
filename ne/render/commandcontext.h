#pragma once

#include "ne/render/renderstate.h"
#include "ne/render/samplerdesc.h"

#include <cstdint>
#include <vector>

class CFx;
class CPipelineState;
struct SFxParamBlock;
struct STechniqueRef;
struct SGpuRange;

// What an engine command context has recorded, one entry per GPU operation in recording order.
enum gpucmdk : int32_t
{
    GPUCMDK_Pass, // a scene-renderer pass: au[0] the pass, the rest its arguments
    GPUCMDK_RegisterTexture,
    GPUCMDK_WaitFence, // au[0] the fence value
    GPUCMDK_TransitionForRead,
    GPUCMDK_TransitionState,
    GPUCMDK_Dispatch,   // au[0..2] threads, abConst the constant block, au[3] its ring offset
    GPUCMDK_CopyBuffer, // au[0] bytes
    GPUCMDK_CopyToReadback,
    GPUCMDK_DrawRun, // au[0] first, au[1] end of the sorted keys drawn with one call
    GPUCMDK_SetConstantBuffer, // au[0] slot, au[1] address and stride (Key64), au[2] bytes, au[3] stage
};

struct SGpuCommand
{
    gpucmdk kind;
    const void *apv[3]; // the resources the command names, in argument order
    uint64_t au[4];
    float afl[4];
    std::vector<uint8_t> abConst;
};

// An engine command context: the GPU work one thread records, kept as a list until the
// backend executes it. Owned by the thread recording it.
class CCommandContext
{
public:
    static constexpr int s_cSamplerSlot = 8;
    static constexpr int s_cbContextConstMax = 1024;

    CCommandContext();

    void Record(gpucmdk kind, const void *pv0 = nullptr, const void *pv1 = nullptr,
                const void *pv2 = nullptr);

    // Makes the technique current; every engine constant buffer is bound again before the
    // next draw.
    void SetTechnique(const CFx *pfx);
    // Binds count sampler descriptions from slot first on; a first slot above 7 binds nothing,
    // and slots past 7 are dropped.
    void SetSamplerSlots(int first, int count, const CSamplerDesc *adesc);
    // Stages a material block's default words as the context constants; null stages none.
    void SetContextConstants(const SFxParamBlock *pblock);
    void SetInstanceCount(int32_t c) { m_cInstance = c; }
    // The compute state of dispatches on this context: the SRT-only root signature or the full
    // one, and the pipeline state, marked changed only when it differs.
    void SetComputeShader(bool fSrtOnly, CPipelineState *ppso);

    bool m_fCompute = false; // a compute context dispatches compute techniques
    std::vector<SGpuCommand> m_acmd;

    int32_t m_cInstance = 1; // instances of every non-indirect draw
    CSamplerDesc m_asampler[s_cSamplerSlot] = {};
    int32_t m_isamplerTouched = -1; // highest sampler slot bound, -1 none
    const CFx *m_pfx = nullptr;     // the current technique
    uint8_t m_fRebindConstants = 1; // the engine constant buffers are bound again at the next draw
    uint8_t m_abContextConst[s_cbContextConstMax] = {};
    int32_t m_cbContextConst = 0;
    uint8_t m_fContextConstChanged = 1;
    uint32_t m_grfRenderStateDirty = 0; // render-state groups to hand to the backend
    SRenderState m_rsPending;
    SRenderState m_rsApplied;
    const STechniqueRef *m_prefCompute = nullptr; // the current compute program
    uint8_t m_fComputeSrtOnly = 1;                // the compute root signature binds constants only
    uint8_t m_fComputeStateChanged = 0;
    CPipelineState *m_ppsoCompute = nullptr;
    // Binds c consecutive ranges from the constant-buffer slot on; a slot whose range is
    // unchanged is not bound again. Every stage sees the same slots; the stage only says who asked.
    void SetConstantBuffers(uint32_t stage, uint32_t slot, const SGpuRange *arange, uint32_t c);

    static constexpr uint32_t s_cConstantSlot = 16;

    uint64_t m_akeyConstant[s_cConstantSlot] = {}; // Key64 of each slot's bound range, 0 none
};

// The context stage an effect shader's stage code 0..7 binds at; other codes bind at stage 0.
int LookupFxSlotKind(uint8_t stage);

// Constructs an engine command context in cleared storage.
void InitEngineCommandContext(void *pvStorage);
