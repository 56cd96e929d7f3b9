#pragma once

#include "ne/render/renderstate.h"
#include "ne/render/rendertargetset.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CCommandContext;
class CJobBatch;
class CJobDependency;

// One entry of the pool of command contexts that pass recording forks off. The submission
// orders the entries by their keys, then by pool position.
struct SPoolContext
{
    using PFNRECORD = void (*)(SPoolContext *pentry, uint64_t arg);

    SPoolContext();
    ~SPoolContext();
    // Keys -1 and 0, no callback, flags clear, and the context begins a recording seeded with
    // the entry's seed.
    void Reset();

    std::unique_ptr<CCommandContext> m_pctx;
    int32_t m_keyPrimary = -1;
    int32_t m_keySecondary = 0;
    PFNRECORD m_pfnRecord = nullptr;
    void *m_pvUser = nullptr;
    uint32_t m_seed = 0;
    uint8_t m_fDeferred = 0; // recorded by a job when the forks are submitted
    uint8_t m_fRecorded = 0; // needs no job: counts as completed at submission
    uint8_t m_fHasForks = 0;
    SRenderState m_rsStart; // the state its context is brought to when forked
};

// Rows of the overflow stage table.
struct SOverflowStage
{
    int32_t fEnabled;
    float flDistanceScale;
    int32_t dLodBias;
    float flFadeFraction;
    int32_t cSkipOf1025; // items dropped of every 1025
};
constexpr int kcOverflowStage = 22;
extern const SOverflowStage g_aOverflowStage[kcOverflowStage];

// The object through which a frame's GPU work is recorded and handed to the backend. The frame,
// its lists and its output state are the main thread's; forks and frame memory may be taken on
// any thread (atomics), the job-batch list under its lock.
class CRenderContext
{
public:
    static constexpr int s_cPool = 254;
    static constexpr uint32_t s_cbArenaHalf = 32u << 20;

    CRenderContext();
    ~CRenderContext();
    CRenderContext(const CRenderContext &) = delete;
    CRenderContext &operator=(const CRenderContext &) = delete;

    // Start-up phase 2: the mesh deformer and the render-target table are set up.
    void InitDefaults();
    // Per frame, after the world update.
    void Update();

    // Once at start-up, after the backend: sizes, frame memory, output sets, the pool.
    void Init();
    void BeginFrame(uint32_t grfFrame);
    // Finishes, orders and submits every list recorded in the frame; presents with bit 0.
    void ExecuteFrame(uint32_t grfFrame);
    // At submission: a busy frame (a recording overflowed its buffers or the proxy sets are
    // being rebuilt) raises the overflow stage (at most 21), drops what the forks recorded,
    // runs the upkeep steps again and leaves the list {context 0, 1, 2}. True when dropped.
    bool FRecoverFrame(std::vector<CCommandContext *> *paryctx, uint32_t grfFrame);
    // The view set's image into the current output set.
    void CompositeOutput(CCommandContext *pctx);

    // The next pool entry, reset; any thread.
    SPoolContext *PNewContext();
    // The next entry, starting from the parent's keys and start state; any thread.
    SPoolContext *PForkContext(SPoolContext *pparent);
    // Deferred forks become jobs (recorded ones count as completed), submitted through the
    // dependency, or at once without one.
    void SubmitDeferredForks(CJobDependency *pdep);
    void SubmitContextJobs(SPoolContext *const *apentry, int32_t c);
    // Returns when every deferred fork of the frame has recorded and every job batch is done.
    void WaitForForks();
    void CompleteFork();

    // The output mode and the performance mode come from the options and the profile, which also
    // saves them from here: what the display uses now, not what the profile last stored.
    void SetOutputMode(uint32_t mode) { m_outputMode = mode; }
    void SetPerformanceMode(bool fOn);
    void ResetOutputSizes();
    // The view size table from the window and output sizes.
    void UpdateRenderSizes();

    // Clamped to 0..1; NaN counts as 0.
    void SetHdrBrightness(float fl);

    CCommandContext *PContextMain(int i);
    CRenderTargetSet *PSetOutput() { return &m_asetOutput[m_iOutput]; }
    SPoolContext *PPoolEntry(int i) { return &m_apool[i]; }
    int32_t CForked() const { return m_cForked.load(); }
    // The list the last frame submitted, in submission order.
    const std::vector<CCommandContext *> &AryctxSubmitted() const { return m_aryctxSubmitted; }

    float m_flWhiteScale = 1.0f;
    uint32_t m_cxWindow = 0;
    uint32_t m_cyWindow = 0;
    float m_flOutputRatio = 1.0f; // window height / render height
    float m_flOutputRatioRecip = 1.0f;
    uint32_t m_wMipBias = 0; // 14-bit two's complement, 8 fraction bits

    // Frame memory: two halves by parity; the cursor is an address in the current half.
    uint8_t *m_apbArena[2] = {};
    std::atomic<uint64_t> m_pbCursor{0};
    uint64_t m_pbEnd = 0;
    uint32_t m_parityArena = 0;

    uint8_t m_fInFrame = 0;
    CRenderTargetSet m_asetOutput[2];
    int32_t m_iOutput = 0;
    CRenderTargetSet m_setView;               // the scene's main target
    CCommandContext *m_pctxCurrent = nullptr; // the frame's current context; null outside a frame

    int32_t m_stageOverflow = 0; // 0..21
    uint8_t m_fOverflowLastFrame = 0;
    uint32_t m_acCalm[2] = {}; // calm frames since the last busy one, in steps of 128

    std::atomic<int32_t> m_cForked{0};
    std::atomic<int32_t> m_cCompleted{0};
    // Deferred forks of the frame: the wait ends once as many have completed. Forks recorded in
    // place without the deferred flag are not waited for, so they cannot hold the frame.
    std::atomic<int32_t> m_cAwaited{0};
    int32_t m_cPool = 0;

    uint8_t m_fCompositeChanged = 0;
    uint8_t m_fSizeChanged = 0;
    uint8_t m_fUpscalerChanged = 0;
    uint8_t m_fHdrAllowed = 0; // HDR composite allowed
    uint8_t m_fHdrComposite = 0;
    uint8_t m_fSettled = 0;
    uint32_t m_outputMode = ~0u;
    uint8_t m_fPerformanceMode = 1;
    int32_t m_nDisplayBLinked = 6; // follows the performance mode: 6 while it is on, else 0
    uint8_t m_fUpkeepSuspended = 1;

    float m_flHdrBrightness = 0; // 0..1
    float m_flHdrUiScale = 1.0f;
    int32_t m_iLuminance = -1;

private:
    bool FFrameBusy() const;
    void StepOverflowStage(bool fBusy);
    void BeginMainContexts();
    void ResetArenaHalf();

    std::unique_ptr<CCommandContext[]> m_actxMain; // 0 opens the frame, 1 is the main one, 2 closes it
    std::unique_ptr<SPoolContext[]> m_apool;
    std::unique_ptr<uint8_t[]> m_pbArenaBlock;
    std::vector<CCommandContext *> m_aryctxSubmitted;

    std::mutex m_lockBatches; // guards the job-batch list
    std::vector<CJobBatch *> m_apbatch;
    std::vector<std::unique_ptr<uint8_t[]>> m_apbBatchMemory; // batches made outside job memory

    std::mutex m_lockFork; // with m_cvFork, wakes the waiter when the last fork completes
    std::condition_variable m_cvFork;
};

// The one render context, built before start-up and alive for the whole run.
extern CRenderContext g_renderctx;

// Lock-free frame memory: size bytes at a power-of-two alignment from the current half; null
// for size 0 or when the half is used up (every later request of the frame fails too).
void *AllocAtomicBump(CRenderContext *prc, uint32_t cb, uint32_t cbAlign);
void *PvAllocFrameMemory(uint32_t cb, uint32_t cbAlign);
// As PForkContext with the start state given.
SPoolContext *ForkCommandContext(CRenderContext *prc, SPoolContext *pparent, const SRenderState &rsStart);
// A deferred fork's job: its callback, then the fork counts as completed.
void RunContextJob(SPoolContext *pentry, uint64_t arg);
