#include "ne/render/rendercontext.h"

#include "ne/core/jobdep.h"
#include "ne/core/jobmgr.h"
#include "ne/core/random.h"
#include "ne/environ/terrainresources.h"
#include "ne/gfx/presenttarget.h"
#include "ne/gfx/queuemgr.h"
#include "ne/render/commandcontext.h"
#include "ne/render/drawitem.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/meshdeformer.h"
#include "ne/render/ndcrect.h"
#include "ne/render/rendertargettable.h"
#include "ne/render/viewsizedtexture.h"
#include "ne/scene/proxysetrenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

CRenderContext g_renderctx;

const SOverflowStage g_aOverflowStage[kcOverflowStage] = {
    {0, 1.0f, 0, 0.0f, 0},    {1, 1.0f, 0, 0.0f, 0},    {1, 0.9f, 0, 0.0f, 0},    {1, 0.8f, 0, 0.0f, 0},
    {1, 0.7f, -1, 0.0f, 0},   {1, 0.6f, -1, 0.0f, 0},   {1, 0.5f, -1, 0.0f, 0},   {1, 0.5f, -1, 0.0f, 0},
    {1, 0.4f, -1, 0.0f, 0},   {1, 0.4f, -2, 0.0f, 0},   {1, 0.3f, -2, 0.0f, 0},   {1, 0.2f, -2, 0.0f, 0},
    {1, 0.2f, -3, 0.0f, 0},   {1, 0.2f, -3, 0.05f, 0},  {1, 0.1f, -3, 0.1f, 0},   {1, 0.1f, -3, 0.2f, 0},
    {1, 0.1f, -3, 0.2f, 8},   {1, 0.1f, -3, 0.2f, 32},  {1, 0.1f, -3, 0.2f, 128}, {1, 0.1f, -3, 0.2f, 512},
    {1, 0.1f, -3, 0.2f, 768}, {1, 0.1f, -3, 0.2f, 992},
};

namespace {

constexpr int32_t kDisplayBLinkedOn = 6;
constexpr int32_t kstageOverflowMax = kcOverflowStage - 1;
constexpr float kflWhiteScaleSdr = 0.8737166f;
// The stage falls by one after this many calm frames (in the counters' steps of 128): four
// seconds at sixty frames leave the budget time to settle before detail comes back.
constexpr uint32_t kcCalmStep = 128;
constexpr uint32_t kcCalmToFall = 240 * kcCalmStep;

constexpr uint32_t kgrfViewColor = 0x20000001;
constexpr uint32_t kgrfViewDepth = 0x05000002;
constexpr uint32_t kgrfOutputColor = 0x40400001;
constexpr uint32_t kgrfWriteMaskRgb = 7;
// Pool indices are 16-bit; a packet holds many items.
constexpr int32_t kcDrawItemFrame = 65535;
constexpr int32_t kcDrawPacketFrame = 4096;

std::mutex s_mutexSeed; // the global generator has no lock of its own

uint32_t NextSeed()
{
    std::lock_guard<std::mutex> lock(s_mutexSeed);
    return IsaacGlobal().NextU32();
}

uint32_t RoundUp8(uint32_t u)
{
    return (u + 7) & ~7u;
}

// Orders the forks for submission: primary key, secondary key, pool position; keys as signed
// 32-bit differences.
bool FPoolContextBefore(const SPoolContext *pa, const SPoolContext *pb, const SPoolContext *pbase)
{
    const int32_t dPrimary = int32_t(uint32_t(pa->m_keyPrimary) - uint32_t(pb->m_keyPrimary));
    if (dPrimary != 0)
        return dPrimary < 0;
    const int32_t dSecondary = int32_t(uint32_t(pa->m_keySecondary) - uint32_t(pb->m_keySecondary));
    if (dSecondary != 0)
        return dSecondary < 0;
    return (pa - pbase) < (pb - pbase);
}

void RunContextJobThunk(void *pv)
{
    RunContextJob(static_cast<SPoolContext *>(pv), 0);
}

} // namespace

// SPoolContext

SPoolContext::SPoolContext() : m_pctx(new CCommandContext)
{
    ResetRenderState(&m_rsStart);
}

SPoolContext::~SPoolContext() = default;

void SPoolContext::Reset()
{
    m_keyPrimary = -1;
    m_keySecondary = 0;
    m_pfnRecord = nullptr;
    m_pvUser = nullptr;
    m_fDeferred = 0;
    m_fRecorded = 0;
    m_fHasForks = 0;
    m_pctx->ResetEngineStateSeeded(m_seed);
    m_pctx->m_acmd.clear();
}

// CRenderContext

CRenderContext::CRenderContext() : m_actxMain(new CCommandContext[3])
{
    // Frame memory exists from the start, so recording before start-up ends (tools, tests) works;
    // pages are only touched when used.
    m_pbArenaBlock.reset(new uint8_t[2 * size_t(s_cbArenaHalf) + 1024]);
    uint8_t *pb = m_pbArenaBlock.get();
    pb += (1024 - uintptr_t(pb) % 1024) % 1024;
    m_apbArena[0] = pb;
    m_apbArena[1] = pb + s_cbArenaHalf;
    ResetArenaHalf();
    ResetRenderTargetSet(&m_setView);
    ResetRenderTargetSet(&m_asetOutput[0]);
    ResetRenderTargetSet(&m_asetOutput[1]);
}

CRenderContext::~CRenderContext() = default;

CCommandContext *CRenderContext::PContextMain(int i)
{
    return &m_actxMain[i];
}

void CRenderContext::InitDefaults()
{
    // The front end's own start-up step: the deformer's contexts and the render-target rows,
    // whose textures take the sizes the render context settled at its Init.
    g_meshdeformer.Init();
    g_rendertargets.Init();
}

void CRenderContext::Update()
{
    // The frame's state changes at its begin and its execution.
}

void CRenderContext::UpdateRenderSizes()
{
    SViewSize *asize = g_aViewSize.acur;
    asize[0] = {m_cxWindow, m_cyWindow};
    asize[21] = {uint32_t(g_sizeBackBuffer.cx), uint32_t(g_sizeBackBuffer.cy)};
    // No upscaler: the render size is the output size.
    const int32_t rw = int32_t(RoundUp8(uint32_t(g_sizeBackBuffer.cx)));
    const int32_t rh = int32_t(RoundUp8(uint32_t(g_sizeBackBuffer.cy)));
    asize[1] = {uint32_t(rw), uint32_t(rh)};
    for (int k = 1; k <= 7; ++k)
        asize[1 + k] = {uint32_t(rw / (1 << k)), uint32_t(rh / (1 << k))};
    static constexpr SViewSize s_asizeFixed[6] = {{960, 540}, {480, 270}, {240, 135},
                                                  {120, 67},  {60, 33},   {30, 16}};
    for (int i = 0; i < 6; ++i)
        asize[9 + i] = s_asizeFixed[i];
    asize[15] = {uint32_t((rw + 19) / 20), uint32_t((rh + 19) / 20)};
    asize[16] = {256, 128};
    const uint32_t cx17 = (uint32_t(rw / 2) + 63) & ~63u;
    const uint32_t cy17 = (uint32_t(rh / 2) + 63) & ~63u;
    asize[17] = {cx17, cy17};
    asize[18] = {2 * cx17, 2 * cy17};
    asize[19] = {uint32_t(rw) / 8, uint32_t(rh) / 8};
    asize[20] = {0, 0};
}

void CRenderContext::ResetOutputSizes()
{
    m_cxWindow = RoundUp8(uint32_t(g_sizeBackBuffer.cx));
    m_cyWindow = RoundUp8(uint32_t(g_sizeBackBuffer.cy));
    SetPerformanceMode(true);
    UpdateRenderSizes();
    std::memcpy(g_aViewSize.acreate, g_aViewSize.acur, sizeof(g_aViewSize.acur));
}

void CRenderContext::Init()
{
    ResetOutputSizes();
    ResetArenaHalf();
    m_fUpkeepSuspended = 0;
    m_fHdrAllowed = m_fHdrComposite = g_graphicssettings.m_fHdrOn ? 1 : 0;

    const uint32_t agrfView[2] = {kgrfViewColor, kgrfViewDepth};
    InitViewRenderTargetSet(&m_setView, 0, 2, agrfView, kgrfRenderTargetSetCreate, nullptr, nullptr, 1, 0);
    m_setView.m_grfWriteMask = kgrfWriteMaskRgb;
    m_fSettled = 0;
    const uint32_t grfOutput = kgrfOutputColor;
    for (CRenderTargetSet &set : m_asetOutput)
        InitViewRenderTargetSet(&set, 0, 1, &grfOutput, kgrfRenderTargetSetCreate, nullptr, nullptr, 1, 0);

    if (!m_apool) {
        m_apool.reset(new SPoolContext[s_cPool]);
        for (int i = 0; i < s_cPool; ++i)
            m_apool[i].m_pctx->ReinitState();
        m_cPool = s_cPool;
    }
}

void CRenderContext::ResetArenaHalf()
{
    uint8_t *pb = m_apbArena[m_parityArena];
    m_pbCursor.store(uint64_t(uintptr_t(pb)));
    m_pbEnd = pb ? uint64_t(uintptr_t(pb)) + s_cbArenaHalf : 0;
}

void CRenderContext::BeginMainContexts()
{
    for (int i = 0; i < 3; ++i) {
        m_actxMain[i].ResetEngineState();
        m_actxMain[i].m_acmd.clear();
    }
    m_actxMain[0].ClearModeFlag();
    for (int i = 1; i < 3; ++i) {
        SetFullscreenRenderState(&m_actxMain[i]);
        m_actxMain[i].m_rsPending.dw1000 = 0;
    }
    m_pctxCurrent = &m_actxMain[1];
}

void CRenderContext::BeginFrame(uint32_t grfFrame)
{
    m_fInFrame = 1;
    BeginMainContexts();
    m_fCompositeChanged = 0;
    m_fSizeChanged = 0;
    const uint8_t fAllowed = g_graphicssettings.m_fHdrAvailable && m_outputMode != 0 ? 1 : 0;
    const uint8_t fComposite = fAllowed && g_graphicssettings.m_fHdrOn ? 1 : 0;
    if (fAllowed != m_fHdrAllowed || fComposite != m_fHdrComposite || !m_fSettled) {
        m_fHdrAllowed = fAllowed;
        m_fHdrComposite = fComposite;
        m_fSettled = 1;
        m_fCompositeChanged = 1;
    }
    if (m_fCompositeChanged || m_fSizeChanged || m_fUpscalerChanged) {
        UpdateRenderSizes();
        const float flRh = float(g_aViewSize.acur[1].cy);
        const bool fEqual = float(m_cyWindow) == flRh || flRh == 0;
        m_flOutputRatio = fEqual ? 1.0f : float(m_cyWindow) / flRh;
        m_flOutputRatioRecip = 1.0f / m_flOutputRatio;
        const float flT = fEqual ? 0.0f : std::log2(flRh / float(m_cyWindow));
        const int32_t w = flT < -32 ? -8192 : std::clamp(int32_t(std::min(flT, 32.0f) * 256), -8192, 8191);
        m_wMipBias = uint32_t(w) & 0x3fff;
        if (m_fCompositeChanged)
            RefreshRenderTargetSet(&m_setView);
        g_rendertargets.Refresh();
        m_fUpscalerChanged = 0;
    }
    BindRenderTargetSet(&m_actxMain[1], &m_setView, nullptr, -1);
    BindRenderTargetSet(&m_actxMain[2], &m_setView, nullptr, -1);

    CProxySetRenderer::BeginFrame(grfFrame);
    g_meshdeformer.BeginFrame();
    // The frame's shared draw pools live in this frame's memory.
    auto *aitem = static_cast<SDrawItem *>(PvAllocFrameMemory(sizeof(SDrawItem) * kcDrawItemFrame, 16));
    auto *apacket =
        static_cast<SDrawPacket *>(PvAllocFrameMemory(sizeof(SDrawPacket) * kcDrawPacketFrame, 16));
    g_drawItemPool.Reset(aitem, aitem ? kcDrawItemFrame : 0);
    g_drawPacketPool.Reset(apacket, apacket ? kcDrawPacketFrame : 0);

    for (int i = 0; i < m_cPool; ++i) {
        m_apool[i].m_fDeferred = 0;
        m_apool[i].m_seed = NextSeed();
    }
    m_cCompleted.store(0);
    m_cAwaited.store(0);
}

void CRenderContext::CompositeOutput(CCommandContext *pctx)
{
    if (m_setView.m_cColor > 0)
        TransitionRenderTextureToRead(&m_setView, pctx, 0);
    CRenderTargetSet *psetOutput = PSetOutput();
    BindRenderTargetSet(pctx, psetOutput, nullptr, -1);
    // No composite technique is loaded: the output shows black rather than last frame's image.
    if (psetOutput->m_cColor > 0)
        ClearRenderTarget(psetOutput, pctx, 0, 0);
}

void CRenderContext::ExecuteFrame(uint32_t grfFrame)
{
    CCommandContext *pctx = m_pctxCurrent ? m_pctxCurrent : &m_actxMain[1];
    CompositeOutput(pctx);
    BindRenderTargetSet(pctx, nullptr, nullptr, -1);
    CProxySetRenderer::EndFrame();
    g_meshdeformer.EndFrame();

    std::vector<CCommandContext *> aryctx;
    aryctx.push_back(&m_actxMain[0]);
    if (!CProxySetRenderer::FRebuildPending() && CProxySetRenderer::s_cProxySet > 0)
        aryctx.push_back(CProxySetRenderer::PContext());
    if (!g_meshdeformer.m_fOverflow.load())
        for (int i = 0; i < CMeshDeformer::s_cContext; ++i)
            aryctx.push_back(g_meshdeformer.PContext(i));
    aryctx.push_back(&m_actxMain[1]);
    for (CCommandContext *pctxListed : aryctx)
        ApplyContextStateFlags(pctxListed);

    const int32_t cForked = std::min(m_cForked.load(), m_cPool);
    if (cForked > 0) {
        std::vector<SPoolContext *> apentry(static_cast<size_t>(cForked));
        for (int32_t i = 0; i < cForked; ++i) {
            apentry[size_t(i)] = &m_apool[i];
            ApplyContextStateFlags(m_apool[i].m_pctx.get());
        }
        const SPoolContext *pbase = m_apool.get();
        std::sort(apentry.begin(), apentry.end(), [pbase](const SPoolContext *pa, const SPoolContext *pb) {
            return FPoolContextBefore(pa, pb, pbase);
        });
        // Each list ends in the state the next one begins in.
        for (SPoolContext *pentry : apentry) {
            ApplyRenderStateDesc(aryctx.back(), pentry->m_rsStart);
            aryctx.push_back(pentry->m_pctx.get());
        }
    }
    aryctx.push_back(&m_actxMain[2]);

    const bool fDropped = FRecoverFrame(&aryctx, grfFrame);
    for (CCommandContext *pctxListed : aryctx)
        pctxListed->End();
    m_flWhiteScale = m_fHdrAllowed ? 1.0f : kflWhiteScaleSdr;
    (void)fDropped;

    if (grfFrame & 1) {
        g_queuem.SubmitRecorded(s_queuekGraphics);
        g_presenttarget.Present();
        m_iOutput = 1 - m_iOutput;
    }

    m_parityArena ^= 1;
    ResetArenaHalf();
    m_cForked.store(0);
    {
        std::lock_guard<std::mutex> lock(m_lockBatches);
        m_apbatch.clear();
        m_apbBatchMemory.clear();
    }
    m_fInFrame = 0;
    m_pctxCurrent = nullptr;
    m_aryctxSubmitted = std::move(aryctx);
}

bool CRenderContext::FFrameBusy() const
{
    return CProxySetRenderer::FRebuildPending() || g_meshdeformer.m_fOverflow.load() ||
           g_drawItemPool.c.load() > g_drawItemPool.cMax || g_drawPacketPool.c.load() > g_drawPacketPool.cMax;
}

void CRenderContext::StepOverflowStage(bool fBusy)
{
    if (fBusy) {
        if (m_stageOverflow < kstageOverflowMax) {
            ++m_stageOverflow;
            m_fOverflowLastFrame = 1;
        }
        return;
    }
    if (m_stageOverflow <= 0)
        return;
    if (m_fOverflowLastFrame) {
        m_acCalm[0] = m_acCalm[1] = 0;
    } else {
        m_acCalm[0] += kcCalmStep;
        m_acCalm[1] += kcCalmStep;
    }
    m_fOverflowLastFrame = 0;
    if (m_acCalm[0] >= kcCalmToFall) {
        --m_stageOverflow;
        m_acCalm[0] = m_acCalm[1] = 0;
    }
}

bool CRenderContext::FRecoverFrame(std::vector<CCommandContext *> *paryctx, uint32_t)
{
    const bool fBusy = FFrameBusy();
    StepOverflowStage(fBusy);
    if (!fBusy)
        return false;
    // What the frame recorded is dropped: the main contexts start over and the upkeep steps
    // record their work again.
    BeginMainContexts();
    BindRenderTargetSet(&m_actxMain[1], &m_setView, nullptr, -1);
    BindRenderTargetSet(&m_actxMain[2], &m_setView, nullptr, -1);
    for (int i = 0; i < m_cPool; ++i) {
        m_apool[i].m_seed = NextSeed();
        m_apool[i].Reset();
    }
    // The last image shown stays up: the other output set is copied into this frame's one.
    {
        CScopedTargets scope(m_pctxCurrent, PSetOutput());
        m_pctxCurrent->Record(GPUCMDK_TransitionForRead, &m_asetOutput[1 - m_iOutput].m_aatt[0].viewTarget);
        scope.Restore();
    }
    BindRenderTargetSet(m_pctxCurrent, nullptr, nullptr, -1);
    g_terrainres.OnGpuReset();
    m_pctxCurrent = &m_actxMain[2];
    paryctx->assign({&m_actxMain[0], &m_actxMain[1], &m_actxMain[2]});
    ApplyContextStateFlags(&m_actxMain[0]);
    ApplyContextStateFlags(&m_actxMain[1]);
    return true;
}

SPoolContext *CRenderContext::PNewContext()
{
    const int32_t i = m_cForked.fetch_add(1);
    if (i >= m_cPool) {
        // The pool bounds a frame's forks; callers stay within it.
        m_cForked.fetch_sub(1);
        return nullptr;
    }
    SPoolContext *pentry = &m_apool[i];
    pentry->Reset();
    return pentry;
}

SPoolContext *CRenderContext::PForkContext(SPoolContext *pparent)
{
    return ForkCommandContext(this, pparent, pparent->m_rsStart);
}

SPoolContext *ForkCommandContext(CRenderContext *prc, SPoolContext *pparent, const SRenderState &rsStart)
{
    pparent->m_fHasForks = 1;
    SPoolContext *pentry = prc->PNewContext();
    if (!pentry)
        return nullptr;
    pentry->m_keyPrimary = pparent->m_keyPrimary;
    pentry->m_keySecondary = pparent->m_keySecondary;
    pentry->m_rsStart = rsStart;
    pentry->m_fDeferred = 0;
    pentry->m_fRecorded = 0;
    RestoreRenderState(pentry->m_pctx.get(), rsStart);
    return pentry;
}

void CRenderContext::SubmitContextJobs(SPoolContext *const *apentry, int32_t c)
{
    if (c <= 0)
        return;
    auto pb = std::make_unique<uint8_t[]>(CJobBatch::CbFor(c));
    auto *pbatch = new (pb.get()) CJobBatch;
    pbatch->Init();
    for (int32_t i = 0; i < c; ++i)
        pbatch->AppendJob(RunContextJobThunk, apentry[i]);
    {
        std::lock_guard<std::mutex> lock(m_lockBatches);
        m_apbatch.push_back(pbatch);
        m_apbBatchMemory.push_back(std::move(pb));
    }
    PJobManager()->SubmitBatch(pbatch, false);
}

void CRenderContext::SubmitDeferredForks(CJobDependency *pdep)
{
    const int32_t cForked = std::min(m_cForked.load(), m_cPool);
    if (cForked == 0)
        return;
    auto pb = std::make_unique<uint8_t[]>(CJobBatch::CbFor(cForked));
    auto *pbatch = new (pb.get()) CJobBatch;
    pbatch->Init();
    for (int32_t i = 0; i < cForked; ++i) {
        SPoolContext *pentry = &m_apool[i];
        if (!pentry->m_fDeferred)
            continue;
        m_cAwaited.fetch_add(1);
        if (pentry->m_fRecorded)
            CompleteFork();
        else
            pbatch->AppendJob(RunContextJobThunk, pentry);
    }
    if (pbatch->m_cJob == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lockBatches);
        m_apbatch.push_back(pbatch);
        m_apbBatchMemory.push_back(std::move(pb));
    }
    if (!pdep || !pdep->SubmitWhenReady(pbatch))
        PJobManager()->SubmitBatch(pbatch, false);
}

void RunContextJob(SPoolContext *pentry, uint64_t arg)
{
    if (pentry->m_pfnRecord)
        pentry->m_pfnRecord(pentry, arg);
    g_renderctx.CompleteFork();
}

void CRenderContext::CompleteFork()
{
    if (m_cCompleted.fetch_add(1) + 1 >= m_cAwaited.load()) {
        std::lock_guard<std::mutex> lock(m_lockFork);
        m_cvFork.notify_all();
    }
}

void CRenderContext::WaitForForks()
{
    // The batches first: the waiting thread runs their queued jobs itself, so the forks finish
    // even when every worker is busy (or none runs).
    std::vector<CJobBatch *> apbatch;
    {
        std::lock_guard<std::mutex> lock(m_lockBatches);
        apbatch = m_apbatch;
    }
    for (CJobBatch *pbatch : apbatch)
        PJobManager()->WaitForBatch(pbatch, 1);
    {
        std::unique_lock<std::mutex> lock(m_lockFork);
        while (m_cCompleted.load() < m_cAwaited.load())
            m_cvFork.wait_for(lock, std::chrono::milliseconds(1));
    }
    CProxySetRenderer::WaitForJobs();
}

void CRenderContext::SetPerformanceMode(bool fOn)
{
    m_fPerformanceMode = fOn ? 1 : 0;
    m_nDisplayBLinked = fOn ? kDisplayBLinkedOn : 0;
}

void CRenderContext::SetHdrBrightness(float fl)
{
    m_flHdrBrightness = std::isnan(fl) ? 0.0f : std::clamp(fl, 0.0f, 1.0f);
}

void *AllocAtomicBump(CRenderContext *prc, uint32_t cb, uint32_t cbAlign)
{
    if (cb == 0 || cbAlign == 0 || (cbAlign & (cbAlign - 1)) != 0)
        return nullptr;
    uint64_t pbCursor = prc->m_pbCursor.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t pbStart = (pbCursor + cbAlign - 1) & ~uint64_t(cbAlign - 1);
        // A request that does not fit still moves the cursor past the end, so every later one
        // of the frame fails too rather than filling the gap out of order.
        if (prc->m_pbCursor.compare_exchange_weak(pbCursor, pbStart + cb, std::memory_order_relaxed))
            return pbStart + cb > prc->m_pbEnd ? nullptr : reinterpret_cast<void *>(uintptr_t(pbStart));
    }
}

void *PvAllocFrameMemory(uint32_t cb, uint32_t cbAlign)
{
    return AllocAtomicBump(&g_renderctx, cb, cbAlign);
}
