#include "ne/camera/view.h"
#include "ne/gfx/gpuupload.h"
#include "ne/render/gpujob.h"
#include "ne/render/rendercontext.h"
#include "ne/render/skinnedinstance.h"
#include "ne/world/paletteupload.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <immintrin.h>
#include <utility>

namespace {

SVec4 PosRelative(const SSkinnedModel &model, const SVec4 &posCamera)
{
    return {model.posA.x + model.posB.x - posCamera.x, model.posA.y + model.posB.y - posCamera.y,
            model.posA.z + model.posB.z - posCamera.z, 1.0f};
}

void ComputeAndUpload(CSkinnedInstance *pinst, int32_t frame)
{
    SPaletteRecord *prec = pinst->precCur;
    const SSkinnedModel &model = *pinst->pmodel;
    const int32_t cEntry = model.cBone - 1;
    if (cEntry <= 0 || !prec->pflBlock || !prec->pbuf)
        return;
    ComputeSkinningPalette(model, prec->arowRot, prec->posRel, prec->pflBlock);
    prec->frameUpload = frame;
    UploadToNewBuffer(prec->pflBlock, size_t(cEntry) * SPaletteUpload::kcbPaletteEntry, prec->pbuf, 0);
}

void EarlyPaletteJob(void *pv)
{
    SPaletteUpload &palup = *static_cast<SPaletteUpload *>(pv);
    const int32_t c = palup.m_apinstEarly.C();
    for (;;) {
        const int32_t i = palup.m_iJobEarly.fetch_add(1, std::memory_order_relaxed);
        if (i >= c)
            return;
        CSkinnedInstance *pinst = palup.m_apinstEarly[i];
        // Its registration may still be finishing on a render job.
        while (!pinst->fReady.load(std::memory_order_acquire))
            _mm_pause();
        ComputeAndUpload(pinst, palup.m_frame);
        pinst->grf &= uint8_t(~CSkinnedInstance::kgrfEarlyQueued);
        palup.m_cProgress.fetch_add(1, std::memory_order_relaxed);
    }
}

void LatePaletteJob(void *pv)
{
    SPaletteUpload &palup = *static_cast<SPaletteUpload *>(pv);
    const int32_t c = palup.CRegistered();
    const int32_t frame = palup.m_frame;
    for (;;) {
        const int32_t i = palup.m_iJobRegistered.fetch_add(1, std::memory_order_relaxed);
        if (i >= c)
            return;
        CSkinnedInstance *pinst = palup.PRegistered(i);
        pinst->fReady.store(0, std::memory_order_relaxed);
        SPaletteRecord *prec = pinst->precCur;
        const SSkinnedModel &model = *pinst->pmodel;
        // What the early batch computed this frame is not computed again.
        if (model.cBone - 1 > 0 && prec->frameUpload != frame) {
            std::copy(model.arowRot, model.arowRot + 3, prec->arowRot);
            prec->posRel = PosRelative(model, palup.m_posCamera);
            ComputeAndUpload(pinst, frame);
        }
        if (pinst->frameDiscarded.load(std::memory_order_relaxed) != frame && pinst->precPrev)
            pinst->precPrev->pflBlock = nullptr;
        palup.m_cProgress.fetch_add(1, std::memory_order_relaxed);
    }
}

int CPaletteJobs(int cWork)
{
    const int cWorker = std::max(1, int(CJobManager::s_cWorkersPerClass));
    return std::min({cWorker, SPaletteUpload::kcJobMax, cWork});
}

} // namespace

SPaletteUpload::~SPaletteUpload()
{
    for (std::atomic<CSkinnedInstance **> &apinst : m_aapinstChunk)
        delete[] apinst.load();
}

void SPaletteUpload::AllocFirstBlock()
{
    if (!m_aapinstChunk[0].load(std::memory_order_relaxed))
        m_aapinstChunk[0].store(new CSkinnedInstance *[kcChunk](), std::memory_order_release);
}

bool SPaletteUpload::FAppendRegistered(CSkinnedInstance *pinst)
{
    const int32_t i = m_cRegistered.fetch_add(1, std::memory_order_relaxed);
    if (i >= kcChunk * kcChunkMax) {
        m_cRegistered.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    std::atomic<CSkinnedInstance **> &chunk = m_aapinstChunk[i / kcChunk];
    CSkinnedInstance **apinst = chunk.load(std::memory_order_acquire);
    if (!apinst) {
        auto *apinstNew = new CSkinnedInstance *[kcChunk]();
        if (chunk.compare_exchange_strong(apinst, apinstNew, std::memory_order_acq_rel))
            apinst = apinstNew;
        else
            delete[] apinstNew;
    }
    apinst[i % kcChunk] = pinst;
    return true;
}

CSkinnedInstance *SPaletteUpload::PRegistered(int32_t i) const
{
    return m_aapinstChunk[i / kcChunk].load(std::memory_order_acquire)[i % kcChunk];
}

int32_t SPaletteUpload::CRegistered() const
{
    return std::min(m_cRegistered.load(std::memory_order_acquire), kcChunk * kcChunkMax);
}

SPaletteUpload &CWorldManager::PaletteUpload()
{
    if (!m_ppalup)
        m_ppalup = new SPaletteUpload;
    return *m_ppalup;
}

void CWorldManager::RegisterPaletteInstance(CSkinnedInstance *pinst, SSkinnedPart *ppart, bool fMark)
{
    SPaletteUpload &palup = PaletteUpload();
    const int32_t frame = palup.m_frame;
    if (ppart) {
        ppart->frameVisible = frame;
        if (ppart->ppartParent)
            ppart->ppartParent->frameVisible = frame;
        if (fMark)
            ppart->frameMarked = frame;
    }
    if (!pinst || !pinst->pmodel || pinst->frameRegistered.exchange(frame) == frame)
        return;
    if (!palup.FAppendRegistered(pinst))
        return;
    if (!pinst->precCur)
        pinst->precCur = new SPaletteRecord;
    if (!pinst->precPrev)
        pinst->precPrev = new SPaletteRecord;
    std::swap(pinst->precCur, pinst->precPrev);
    SPaletteRecord *prec = pinst->precCur;
    const SSkinnedModel &model = *pinst->pmodel;
    const uint32_t cBone = uint32_t(std::max(0, model.cBone));
    prec->pflBlock =
        cBone ? static_cast<float *>(PvAllocFrameMemory(cBone * SPaletteUpload::kcbPaletteEntry, 16))
              : nullptr;
    if (!prec->pbuf || prec->pbuf->ElementCount() < cBone) {
        if (!prec->pbuf)
            prec->pbuf = new CGpuBuffer;
        prec->pbuf->Release();
        prec->pbuf->Create(SPaletteUpload::kcbPaletteEntry, cBone, SPaletteUpload::kgrfPaletteBuffer);
    }
    std::copy(model.arowRot, model.arowRot + 3, prec->arowRot);
    prec->posRel = PosRelative(model, m_pviewCur ? m_pviewCur->GetPos() : g_vecOrigin);
    pinst->fReady.store(1, std::memory_order_release);
}

void CWorldManager::QueueEarlyPalette(CSkinnedInstance *pinst)
{
    if (!pinst || (pinst->grf & CSkinnedInstance::kgrfEarlyQueued))
        return;
    PaletteUpload().m_apinstEarly.Append(pinst);
    pinst->grf |= CSkinnedInstance::kgrfEarlyQueued;
    RegisterPaletteInstance(pinst, nullptr, false);
}

void CWorldManager::DiscardPalette(CSkinnedInstance *pinst)
{
    const int32_t frame = PaletteUpload().m_frame;
    if (!pinst || pinst->frameDiscarded.exchange(frame) == frame)
        return;
    if ((!pinst->pmodel || pinst->pmodel->cBone <= 0) && pinst->precPrev)
        pinst->precPrev->pflBlock = nullptr;
}

void CWorldManager::StartEarlyPaletteJobs()
{
    SPaletteUpload &palup = PaletteUpload();
    const int cJob = CPaletteJobs(palup.m_apinstEarly.C());
    if (cJob <= 0 || palup.m_fEarlySubmitted)
        return;
    palup.m_batchEarly.m_batch.Init();
    for (int i = 0; i < cJob; ++i)
        palup.m_batchEarly.m_batch.AppendJob(EarlyPaletteJob, &palup);
    palup.m_iJobEarly.store(0);
    palup.m_cProgress.store(0);
    // The late batch waits behind this one.
    palup.m_depEarly.AddCount(1);
    palup.m_fEarlySubmitted = PJobManager()->SubmitBatch(&palup.m_batchEarly.m_batch, true);
    if (!palup.m_fEarlySubmitted)
        palup.m_depEarly.Release();
}

void CWorldManager::FinishEarlyPaletteJobs()
{
    SPaletteUpload &palup = PaletteUpload();
    if (palup.m_fEarlySubmitted) {
        PJobManager()->WaitForBatch(&palup.m_batchEarly.m_batch, 1);
        palup.m_batchEarly.m_batch.Init();
        palup.m_fEarlySubmitted = false;
        palup.m_depEarly.Release();
    }
    palup.m_iJobEarly.store(0);
    palup.m_cProgress.store(0);
    palup.m_apinstEarly.m_c = 0;
}

void CWorldManager::StartLatePaletteJobs()
{
    SPaletteUpload &palup = PaletteUpload();
    const int cJob = CPaletteJobs(palup.CRegistered());
    if (cJob <= 0 || palup.m_fLateSubmitted)
        return;
    palup.m_posCamera = m_pviewCur ? m_pviewCur->GetPos() : g_vecOrigin;
    palup.m_batchLate.m_batch.Init();
    for (int i = 0; i < cJob; ++i)
        palup.m_batchLate.m_batch.AppendJob(LatePaletteJob, &palup);
    palup.m_iJobRegistered.store(0);
    palup.m_cProgress.store(0);
    palup.m_fLateSubmitted = palup.m_depEarly.SubmitWhenReady(&palup.m_batchLate.m_batch);
}

void CWorldManager::ClearPaletteFrame()
{
    SPaletteUpload &palup = PaletteUpload();
    for (CSkinnedInstance *pinst : palup.m_apinstEarly)
        pinst->grf &= uint8_t(~CSkinnedInstance::kgrfEarlyQueued);
    palup.m_apinstEarly.m_c = 0;
    const int32_t c = palup.CRegistered();
    for (int32_t i = 0; i < c; ++i)
        palup.PRegistered(i)->fReady.store(0, std::memory_order_relaxed);
    palup.m_cRegistered.store(0);
}

int CWorldManager::FinishPaletteFrame()
{
    SPaletteUpload &palup = PaletteUpload();
    // A renderer that never waited for its early batch must not leave the late one parked.
    if (palup.m_fEarlySubmitted)
        FinishEarlyPaletteJobs();
    if (palup.m_fLateSubmitted) {
        PJobManager()->WaitForBatch(&palup.m_batchLate.m_batch, 1);
        palup.m_batchLate.m_batch.Init();
        palup.m_fLateSubmitted = false;
    }
    palup.m_cProgress.store(0);
    palup.m_depEarly.Reset();
    const int cRegistered = palup.CRegistered();
    palup.m_cRegistered.store(0);
    palup.m_iJobRegistered.store(0);
    return cRegistered;
}
