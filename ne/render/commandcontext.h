#pragma once

#include "ne/core/random.h"
#include "ne/render/constblock.h"
#include "ne/render/renderstate.h"
#include "ne/render/samplerdesc.h"

#include <cstdint>
#include <vector>

class CFx;
class CPipelineState;
struct SFxParamBlock;
struct STechniqueRef;
struct SGpuRange;

// The engine constant records a context stages, in their order on the context. The first eight
// are uploaded whole when changed; the last four are the lit techniques' standard constants,
// each a pending copy followed by the last-uploaded copy.
enum constreck : int32_t
{
    CONSTRECK_View,         // layout 0
    CONSTRECK_Object,       // layout 1
    CONSTRECK_ObjectEnv,    // layout 2
    CONSTRECK_ViewInverse,  // layout 4
    CONSTRECK_Shadow,       // layout 6, the scene renderer's
    CONSTRECK_LayerRequest, // layout 7
    CONSTRECK_RequestCurve, // layout 11
    CONSTRECK_Fullscreen,   // layout 8
    CONSTRECK_Std0,
    CONSTRECK_Std1,
    CONSTRECK_Std2,
    CONSTRECK_Std3,
    CONSTRECK_Max,
    CONSTRECK_UploadedMax = CONSTRECK_Std0, // records with a range and a changed byte
};

// The records' sizes in bytes and their offsets in the context's storage (16-byte steps).
inline constexpr uint32_t g_acbConstRecord[CONSTRECK_Max] = {304, 256, 208, 176, 2992, 80,
                                                             128, 144, 224, 152, 16,   72};
constexpr uint32_t IbConstRecord(int32_t reck)
{
    uint32_t ib = 0;
    for (int32_t i = 0; i < reck; ++i)
        ib += (g_acbConstRecord[i] + 15) & ~15u;
    return ib;
}

// One engine constant record: the staged bytes live in the context's record storage.
struct SConstRecord
{
    SConstBlock block;    // the per-frame copy last uploaded; no memory until the first upload
    uint8_t fChanged = 1; // the staged bytes differ from the last upload
    uint8_t fRebind = 1;  // the last upload must be bound again before the next draw
};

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
    GPUCMDK_DrawRun,           // au[0] first, au[1] end of the sorted keys drawn with one call
    GPUCMDK_SetConstantBuffer, // au[0] slot, au[1] address and stride (Key64), au[2] bytes, au[3] stage
    GPUCMDK_SetRenderTarget,   // au[0] slot, apv[0] the binding (null unbinds)
    GPUCMDK_SetDepthTarget,    // apv[0] the depth binding (null unbinds)
    GPUCMDK_SetViewport,       // au[0..3] left, top, right, bottom
    GPUCMDK_SetWriteMasks,     // au[0] four bits per colour slot
    GPUCMDK_ClearTarget, // apv[0] the view, afl the colour; au[0] 0 colour, 1 depth, 2 depth and stencil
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

    static constexpr uint32_t s_seedNoise = 47;

    CCommandContext();

    // At the start of a recording: reseeds the noise from the global generator, resets both
    // render-state blocks (every group dirty), sets every record's re-bind byte (and the
    // changed byte of the first eight), forgets the blocks of the last recording and clears
    // the mode word and technique.
    void ResetEngineState();
    void ResetEngineStateSeeded(uint32_t seed);
    // A context reused outside a begin: both render-state blocks reset, every group dirty.
    void ReinitState();
    void MarkAllStateDirty() { m_grfRenderStateDirty = kgrfRenderStateAll; }
    // The recording ends: its command list goes to the graphics queue's next submission and the
    // context is empty for its next recording.
    void End();
    void SetModeFlag() { m_fMode = 1; }
    // Also clears the tessellation byte.
    void ClearModeFlag();

    // Unbinds every slot bound now and absent from the mask, lowest first; the mask becomes the
    // bound-target mask.
    void UnbindRenderTargetsNotIn(uint32_t grfSlot);
    void SetScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The normalised rectangle mapped into the bound pixel rectangle and clamped to it; an empty
    // result sets the empty scissor.
    void SetScissorFromNdcRect(const float aflNdc[4]);

    // The staged bytes of a record and their size; null and 0 outside the records.
    uint8_t *PbConstRecord(int32_t reck);
    static uint32_t CbConstRecord(int32_t reck);
    // The layout id, which is also the constant-buffer slot, of the first eight records; -1 for
    // the rest.
    static int32_t IdLayoutOfConstRecord(int32_t reck);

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
    // Writes per-draw values over the staged words from word iWord on, as constant staging
    // does: only words that really change are stored and mark the constants changed. Words past
    // the staged ones extend them; words past the context's constants are dropped.
    void SetContextConstFloats(uint32_t iWord, const float *afl, uint32_t c);
    void SetContextConstInts(uint32_t iWord, const int32_t *an, uint32_t c);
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
    uint32_t m_wMode = 0;           // zeroed at every begin
    CRand m_randNoise{s_seedNoise}; // per-context noise, reseeded at every begin
    SConstRecord m_aconstrec[CONSTRECK_Max];
    uint8_t m_abContextConst[s_cbContextConstMax] = {};
    int32_t m_cbContextConst = 0;
    uint8_t m_fContextConstChanged = 1;
    SConstBlock m_blockContextConst; // the block the context constants were last flushed into
    void *m_pvReserved = nullptr;
    uint32_t m_grfTargetBound = 0;      // bit i: render-target slot i bound
    uint32_t m_fMode = 0;               // the mode flag, 0 or 1
    int32_t m_arectScissor[4] = {};     // the scissor rectangle the draws are clipped to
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

private:
    alignas(16) uint8_t m_abConstRecord[IbConstRecord(CONSTRECK_Max)] = {};
};

// Uploads the context constants into a new per-frame block and binds it at slot 12 (stages 2
// and 1, and 6 and 5 while tessellating) when they are staged and not yet uploaded. Nothing
// with no constants staged.
void FlushContextConstants(CCommandContext *pctx);
// Uploads the first eight records' changed bytes into new per-frame blocks and binds each at its
// layout's slot, or binds the last upload again when only its re-bind byte is set; clears both.
void FlushEngineConstRecord(CCommandContext *pctx, int32_t reck, uint32_t stage);

// The context stage an effect shader's stage code 0..7 binds at; other codes bind at stage 0.
int LookupFxSlotKind(uint8_t stage);

// Constructs an engine command context in cleared storage.
void InitEngineCommandContext(void *pvStorage);
