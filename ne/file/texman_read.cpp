#include "ne/file/texman_read.h"

#include "ne/converse/conversepacks.h"
#include "ne/core/heap.h"
#include "ne/core/jobmgr.h"
#include "ne/core/slotheap.h"
#include "ne/core/threadpresets.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/slotheaps.h"
#include "ne/file/texman.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kgrfPermRead = 0x100;
constexpr int32_t kpriorityUrgent = 22;
constexpr int32_t kpriorityNormal = 4;
constexpr uint64_t kcbTextureHead = 1024;
constexpr uint64_t kcbMeshHead = 32768;
constexpr int kiPresetCloseTextures = 22;

void RequestTiming(const STexmanRead &read, int64_t *pusDeadline, int32_t *ppriority)
{
    *pusDeadline = read.fUrgent ? kusFaClockOrigin : -1;
    *ppriority = read.fUrgent ? kpriorityUrgent : kpriorityNormal;
}

static_assert(sizeof(STexmanRead) <= kcbSlotTexmanRead, "read records fit their slot heap");

STexmanRead *PNewRead(const STexmanRead &req)
{
    void *pv = g_slotheapTexmanRead.PvAlloc();
    return pv ? new (pv) STexmanRead(req) : nullptr;
}

void FreeRead(STexmanRead *pread)
{
    pread->~STexmanRead();
    g_slotheapTexmanRead.Free(pread);
}

bool FTextureKind(uint8_t kind)
{
    return kind <= kreadkTexmanTextureMips;
}

} // namespace

// The one job of a texture read's mip copy: the staging block into the GPU texture's CPU-side
// memory. Nothing else touches either while the read is in state 2.
struct STexmanMipCopy
{
    CJobBatchFixed<1> batch;
    uint8_t *pbDst;
    const uint8_t *pbSrc;
    uint64_t cb;
};

namespace {

void RunMipCopy(void *pv)
{
    const auto *pcopy = static_cast<const STexmanMipCopy *>(pv);
    std::memcpy(pcopy->pbDst, pcopy->pbSrc, pcopy->cb);
}

} // namespace

bool CTexmanReadSet::FStartMipCopy(CTexman *ptexman, STexmanRead *pread)
{
    if (!pread->pb)
        return false;
    uint64_t cbDst = 0;
    uint8_t *pbDst = ptexman->PbPrepareMipCopy(pread->itex, pread->skipTarget, &cbDst);
    if (!pbDst)
        return false;
    auto *pcopy = new STexmanMipCopy;
    pcopy->pbDst = pbDst;
    pcopy->pbSrc = pread->pb;
    pcopy->cb = std::min(pread->cb, cbDst);
    pcopy->batch.m_batch.AppendJob(RunMipCopy, pcopy);
    pread->pcopy = pcopy;
    if (!PJobManager()->SubmitBatch(&pcopy->batch.m_batch, false))
        RunMipCopy(pcopy);
    return true;
}

bool CTexmanReadSet::FMipCopyDone(STexmanRead *pread, bool fWait)
{
    STexmanMipCopy *pcopy = pread->pcopy;
    if (!pcopy)
        return true;
    CJobManager *pjobmgr = PJobManager();
    if (!pjobmgr->FTryFinishBatch(&pcopy->batch.m_batch)) {
        // Without workers (or when the caller cannot go on without it) this thread runs the copy.
        if (!fWait && pjobmgr->CWorker() > 0)
            return false;
        pjobmgr->WaitForBatch(&pcopy->batch.m_batch, 1);
    }
    delete pcopy;
    pread->pcopy = nullptr;
    return true;
}

CTexmanReadSet::CTexmanReadSet()
{
    ConfigurePlatformThread(&m_threadClose, kiPresetCloseTextures);
}

CTexmanReadSet::~CTexmanReadSet()
{
    Shutdown();
}

void CTexmanReadSet::StartCloseThread()
{
    if (m_fCloseStarted)
        return;
    m_fQuit = false;
    m_fCloseStarted = true;
    StartPlatformThread(
        &m_threadClose,
        [](void *pv) {
            static_cast<CTexmanReadSet *>(pv)->CloseLoop();
            return 0;
        },
        this);
}

void CTexmanReadSet::CloseLoop()
{
    std::vector<CFaFile *> apfile;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_fQuit || !m_apfileClose.empty(); });
            apfile.swap(m_apfileClose);
            if (apfile.empty() && m_fQuit)
                return;
        }
        for (CFaFile *pfile : apfile)
            ReleaseUnderOwnerLock(pfile);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cClosed += int(apfile.size());
        }
        apfile.clear();
    }
}

void CTexmanReadSet::Shutdown()
{
    for (STexmanRead *pread : m_apread) {
        FMipCopyDone(pread, true);
        if (pread->pop) {
            g_famgr.Cancel(pread->pop, true);
            ReleaseUnderOwnerLock(pread->pop);
        }
        if (pread->fOwnsBuffer)
            MemFree(pread->pb);
        FreeRead(pread);
    }
    m_apread.clear();
    {
        // Every cached handle goes to the close thread, which is woken and joined before its
        // queue goes away.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &[hash, handle] : m_mphashhandle)
            m_apfileClose.push_back(handle.pfile);
        m_mphashhandle.clear();
        m_fQuit = true;
    }
    m_cv.notify_all();
    if (m_fCloseStarted) {
        m_threadClose.Join();
        m_fCloseStarted = false;
    }
    for (CFaFile *pfile : m_apfileClose)
        ReleaseUnderOwnerLock(pfile);
    m_apfileClose.clear();
    for (uint8_t *&pb : m_apbRing) {
        MemFree(pb);
        pb = nullptr;
    }
}

bool CTexmanReadSet::FManifestActive(uint64_t hashPack) const
{
    for (const STexmanRead *pread : m_apread) {
        if (pread->kind == kreadkTexmanManifest && pread->keyOwner == hashPack)
            return true;
    }
    return false;
}

bool CTexmanReadSet::FManifestPending() const
{
    for (const STexmanRead *pread : m_apread) {
        if (pread->kind == kreadkTexmanManifest)
            return true;
    }
    return false;
}

bool CTexmanReadSet::StartRead(CTexman *ptexman, uint8_t kind, uint64_t hashFile, const char *pszPath,
                               const STexmanRead &req)
{
    // Content still being installed is not read; its texture or mesh is marked failed by the
    // caller until the group arrives.
    if (!FContentGroupAvailable(ContentGroupOfFile(hashFile)))
        return false;
    SHandle &handle = m_mphashhandle[hashFile];
    if (!handle.pfile) {
        int64_t usDeadline = 0;
        int32_t priority = 0;
        RequestTiming(req, &usDeadline, &priority);
        g_famgr.OpenFile(&handle.pfile, false, pszPath, 0, kgrfPermRead, usDeadline, priority, nullptr,
                         nullptr);
        if (!handle.pfile) {
            m_mphashhandle.erase(hashFile);
            return false;
        }
        handle.ttl = s_ttlHandle;
    }
    STexmanRead *pread = PNewRead(req);
    if (!pread)
        return false;
    pread->hashFile = hashFile;
    pread->kind = kind;
    pread->pfile = handle.pfile;
    pread->state = kreadsTexmanOpening;
    pread->frameState = ptexman->m_frame;
    m_apread.push_back(pread);
    if (FTextureKind(kind))
        ++ptexman->m_cReadTexture;
    else
        ++ptexman->m_cReadMesh;
    // Mesh data waits for the next poll: its pages are committed at the end of this step.
    if (kind != kreadkTexmanMeshData)
        FPoll(ptexman, pread);
    return true;
}

void CTexmanReadSet::SetState(CTexman *ptexman, STexmanRead *pread, uint8_t state)
{
    if (pread->state == state)
        return;
    const uint8_t stateOld = pread->state;
    pread->state = state;
    pread->frameState = ptexman->m_frame;
    if (state == kreadsTexmanFailed && pread->kind == kreadkTexmanManifest)
        m_parser.m_stage = 5;
    if (state >= kreadsTexmanDone) {
        const int result = state == kreadsTexmanDone ? 0 : 1;
        if (pread->kind == kreadkTexmanTextureMips) {
            ptexman->TextureReadDone(pread->itex, pread->skipTarget, result);
            ptexman->FreeRingBlock(pread->pb);
            pread->pb = nullptr;
        } else if (pread->kind == kreadkTexmanMeshData) {
            ptexman->MeshReadDone(pread->imesh, pread->step, result);
        }
    }
    if (stateOld == kreadsTexmanReading && pread->fOwnsBuffer) {
        MemFree(pread->pb);
        pread->pb = nullptr;
        pread->fOwnsBuffer = 0;
    }
}

void CTexmanReadSet::IssueChunk(STexmanRead *pread)
{
    const uint64_t cbLeft = m_parser.m_stream.m_cbFile - m_ibNextChunk;
    m_cbChunkInFlight = std::min(s_cbChunk, cbLeft);
    if (m_cbChunkInFlight == 0)
        return;
    if (!m_apbRing[m_iRing])
        m_apbRing[m_iRing] = static_cast<uint8_t *>(PvAllocAligned(s_cbChunk, 16));
    SFaOptions opt;
    RequestTiming(*pread, &opt.usDeadline, &opt.priority);
    g_famgr.Read(&pread->pop, pread->pfile, false, m_cbChunkInFlight, m_apbRing[m_iRing], &opt, 0,
                 int64_t(m_ibNextChunk));
}

void CTexmanReadSet::StepManifest(CTexman *ptexman, STexmanRead *pread)
{
    const int result = m_parser.Step(ptexman);
    if (result == CTexmanManifestParser::kresultFailed) {
        SetState(ptexman, pread, kreadsTexmanFailed);
    } else if (result == CTexmanManifestParser::kresultDone) {
        SetState(ptexman, pread, kreadsTexmanDone);
    } else if (!m_parser.FAllGiven()) {
        IssueChunk(pread);
        if (!pread->pop)
            SetState(ptexman, pread, kreadsTexmanFailed);
    }
}

bool CTexmanReadSet::FPoll(CTexman *ptexman, STexmanRead *pread)
{
    for (;;) {
        const uint8_t stateBefore = pread->state;
        switch (pread->state) {
        case kreadsTexmanOpening: {
            if (pread->kind == kreadkTexmanManifest && m_fManifestBusy)
                return false;
            const int32_t stat = g_famgr.FileStatus(pread->pfile, false);
            if (stat == FASTK_Pending)
                return false;
            if (stat != FASTK_Ok) {
                SetState(ptexman, pread, kreadsTexmanFailed);
                break;
            }
            const uint8_t kind = pread->kind;
            const int64_t cbFile = g_famgr.FileSize(pread->pfile);
            if (kind == kreadkTexmanManifest || kind == kreadkTexmanTextureHead ||
                kind == kreadkTexmanMeshHead) {
                // A file no newer than the one already registered is not read again.
                pread->stamp = g_famgr.FileTime(pread->pfile);
                int64_t &stamp = ptexman->m_mphashstamp[pread->hashFile];
                if (stamp != 0 && stamp >= pread->stamp) {
                    SetState(ptexman, pread, kreadsTexmanDone);
                    break;
                }
                stamp = pread->stamp;
                if (cbFile < 1) {
                    SetState(ptexman, pread, kreadsTexmanFailed);
                    break;
                }
            }
            if (kind == kreadkTexmanManifest) {
                m_fManifestBusy = true;
                pread->fChunked = 1;
                m_parser.Reset(uint64_t(cbFile), pread->stamp);
                m_ibNextChunk = 0;
                m_iRing = 0;
                IssueChunk(pread);
            } else {
                if (kind == kreadkTexmanTextureHead || kind == kreadkTexmanMeshHead) {
                    pread->cb = std::min<uint64_t>(
                        uint64_t(cbFile), kind == kreadkTexmanTextureHead ? kcbTextureHead : kcbMeshHead);
                    pread->ibFile = 0;
                    pread->pb = static_cast<uint8_t *>(PvAllocAligned(pread->cb, 16));
                    pread->fOwnsBuffer = 1;
                }
                SFaOptions opt;
                RequestTiming(*pread, &opt.usDeadline, &opt.priority);
                g_famgr.Read(&pread->pop, pread->pfile, false, pread->cb, pread->pb, &opt, 0,
                             int64_t(pread->ibFile));
            }
            SetState(ptexman, pread, pread->pop ? kreadsTexmanReading : kreadsTexmanFailed);
            break;
        }
        case kreadsTexmanReading: {
            if (pread->kind == kreadkTexmanManifest && !pread->pop) {
                // Everything is buffered and the parse waits for texture headroom.
                StepManifest(ptexman, pread);
                if (pread->state == kreadsTexmanReading)
                    return false;
                break;
            }
            const int32_t stat = g_famgr.OpStatus(pread->pop, false);
            if (stat == FASTK_Pending)
                return false;
            ReleaseUnderOwnerLock(pread->pop);
            pread->pop = nullptr;
            if (stat != FASTK_Ok) {
                SetState(ptexman, pread, kreadsTexmanFailed);
                break;
            }
            switch (pread->kind) {
            case kreadkTexmanManifest:
                m_parser.Feed(m_apbRing[m_iRing], m_cbChunkInFlight);
                m_ibNextChunk += m_cbChunkInFlight;
                m_iRing = (m_iRing + 1) % 3;
                StepManifest(ptexman, pread);
                break;
            case kreadkTexmanTextureHead:
            case kreadkTexmanMeshHead: {
                CMemInStream stream(kgrfStreamDefault);
                stream.SetBlock(pread->cb, pread->pb, false, 0);
                const bool fOk = pread->kind == kreadkTexmanTextureHead
                                     ? ptexman->ReadTextureBundle(pread->hashFile, stream, int32_t(pread->cb))
                                     : ptexman->ReadMeshBundle(pread->hashFile, stream, int32_t(pread->cb));
                SetState(ptexman, pread, fOk ? kreadsTexmanDone : kreadsTexmanFailed);
                break;
            }
            case kreadkTexmanTextureMips:
                ptexman->m_cbUpload += pread->cb;
                ++ptexman->m_cUpload;
                SetState(ptexman, pread,
                         FStartMipCopy(ptexman, pread) ? kreadsTexmanUploading : kreadsTexmanFailed);
                break;
            default:
                SetState(ptexman, pread, kreadsTexmanDone);
                break;
            }
            break;
        }
        case kreadsTexmanUploading:
            if (!FMipCopyDone(pread, false))
                return false;
            SetState(ptexman, pread, kreadsTexmanDone);
            break;
        default:
            return true;
        }
        if (pread->state == stateBefore)
            return pread->state >= kreadsTexmanDone;
    }
}

void CTexmanReadSet::PollReads(CTexman *ptexman)
{
    size_t iOut = 0;
    for (size_t i = 0; i < m_apread.size(); ++i) {
        STexmanRead *pread = m_apread[i];
        FPoll(ptexman, pread);
        if (pread->state < kreadsTexmanDone) {
            m_apread[iOut++] = pread;
            continue;
        }
        if (FTextureKind(pread->kind))
            --ptexman->m_cReadTexture;
        else
            --ptexman->m_cReadMesh;
        if (pread->fOwnsBuffer)
            MemFree(pread->pb);
        if (pread->fChunked) {
            m_parser.Reset(0, 0);
            m_fManifestBusy = false;
        }
        if (pread->pop) {
            g_famgr.Cancel(pread->pop, true);
            ReleaseUnderOwnerLock(pread->pop);
        }
        FreeRead(pread);
    }
    m_apread.resize(iOut);
}

void CTexmanReadSet::AgeFileHandles()
{
    for (const STexmanRead *pread : m_apread) {
        auto it = m_mphashhandle.find(pread->hashFile);
        if (it != m_mphashhandle.end())
            it->second.ttl = s_ttlHandle;
    }
    std::vector<uint64_t> ahashExpired;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int cHanded = 0;
        for (auto &[hash, handle] : m_mphashhandle) {
            if (--handle.ttl >= 0)
                continue;
            if (int(m_apfileClose.size()) >= s_cCloseMax || cHanded >= s_cCloseMax)
                break;
            // The close thread gets its own reference; the cache's goes below.
            handle.pfile->m_cRefHandle.fetch_add(1);
            m_apfileClose.push_back(handle.pfile);
            ahashExpired.push_back(hash);
            ++cHanded;
        }
    }
    if (!ahashExpired.empty())
        m_cv.notify_one();
    for (uint64_t hash : ahashExpired) {
        auto it = m_mphashhandle.find(hash);
        ReleaseUnderOwnerLock(it->second.pfile);
        m_mphashhandle.erase(it);
    }
}
