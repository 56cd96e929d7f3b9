#include "ne/file/stagingbuffer.h"

#include "extern/qvapp/Src/qvevent.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/dstorage/dstorage.h"
#include "ne/core/heap.h"
#include "ne/file/dsar.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kcbRecordSlot = 128; // a staged chunk's data follows its record here
constexpr uint32_t kcbRecordAlign = 16;
constexpr uint32_t kcbCopyOnlyAlign = 8;
constexpr int64_t kmsBatchPatience = 3000;
constexpr uint32_t kNoSubresource = 0xffffffff;

void SetEventThunk(void *pvEvent)
{
    static_cast<qv::QvEvent *>(pvEvent)->Set();
}

uint32_t AlignUp(uint32_t ib, uint32_t cbAlign)
{
    return (ib + cbAlign - 1) & ~(cbAlign - 1);
}

// A request of the file range into a texture: a region with the box, or whole
// subresources from the first one on.
dstorage::SRequest TextureRequest(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                                  const SStorageOpenFile &open, uint64_t ib, uint32_t cbSource, uint32_t cb)
{
    dstorage::SRequest request;
    request.pfile = open.pfile;
    request.ibSource = ib;
    request.cbSource = cbSource;
    request.cbUncompressed = cb;
    request.ptexture = ptex;
    request.subresource = subresource;
    request.destKind = pbox ? dstorage::DestKind::TextureRegion : dstorage::DestKind::MultipleSubresources;
    if (pbox)
        request.box = {pbox->left, pbox->top, pbox->front, pbox->right, pbox->bottom, pbox->back};
    return request;
}

} // namespace

// What completing one read asks for; placed in the buffer.
struct SCompletionRecord
{
    uint8_t *pbStaged;        // the staged data, null when nothing is staged
    const SDsarChunk *pchunk; // the chunk it stages
    void *pvDst;              // the copy's destination; null: no copy
    uint32_t cbStaged;
    uint32_t cbCopy;
    uint32_t ibCopy; // in the staged data
    SCompletionRecord *pnext;
    qv::QvEvent *peventBatch; // only on a batch's first record
    qv::QvEvent *peventSignal;
    uint64_t *pqwSignal;
    uint64_t qwSignal;
    d3d12::CResource *ptex; // holds one reference
    uint32_t subresource;   // kNoSubresource: no callback
    SStorageBox box;
    bool fBox;
    bool fCopyOnly;    // shares the staged data of the record before
    bool fFailed;      // CPU path: the staged data never arrived
    uint32_t *pcbRead; // the read's size-read word: 0 when its batch failed
};
static_assert(sizeof(SCompletionRecord) <= kcbRecordSlot, "a staged chunk follows its record's slot");

DecompressStagingBuffer::DecompressStagingBuffer(DStorageBackend *pbackend, uint32_t cb,
                                                 const SStorageTextureCallback &texture, const char *pszName)
    : m_pbackend(pbackend), m_cb(cb), m_texture(texture), m_strName(pszName ? pszName : "")
{
    m_pb = static_cast<uint8_t *>(PvAllocAligned(cb, kcbRecordAlign));
    if (!m_pb)
        m_cb = 0;
    m_thread = std::thread([this] { CompletionMain(); });
}

DecompressStagingBuffer::~DecompressStagingBuffer()
{
    // A record linked to itself ends the completion thread.
    SCompletionRecord recStop = {};
    recStop.pnext = &recStop;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        CloseBatchLocked();
        (m_precLast ? m_precLast->pnext : m_precFirst) = &recStop;
        m_precLast = &recStop;
        m_fWork = true;
        m_cv.notify_all();
    }
    m_thread.join();
    MemFree(m_pb);
}

void DecompressStagingBuffer::AttachQueue(dstorage::CQueue *pqueue)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pqueue = pqueue;
}

void DecompressStagingBuffer::CloseBatchLocked()
{
    if (m_pqueue) {
        if (m_peventBatch)
            m_pqueue->EnqueueSetEvent(SetEventThunk, m_peventBatch);
        m_pqueue->Submit();
    } else if (m_peventBatch) {
        m_peventBatch->Set();
    }
    m_peventBatch = nullptr;
}

void DecompressStagingBuffer::Flush()
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseBatchLocked();
}

void *DecompressStagingBuffer::Alloc(uint32_t cb, uint32_t cbAlign)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (cb > m_cb)
        return nullptr;
    uint32_t ibStart = AlignUp(m_ibWrite, cbAlign);
    if (uint64_t(ibStart) + cb > m_cb) {
        // The buffer never wraps: it is reused from its start once empty.
        CloseBatchLocked();
        m_cv.wait(lock, [this] { return m_fSpace; });
        ibStart = 0;
    }
    m_ibWrite = ibStart + cb;
    m_fSpace = false;
    return m_pb + ibStart;
}

SCompletionRecord *DecompressStagingBuffer::PrecNew(uint32_t cbAlign)
{
    void *pv = Alloc(kcbRecordSlot, cbAlign);
    return pv ? new (pv) SCompletionRecord{} : nullptr;
}

void DecompressStagingBuffer::Push(SCompletionRecord *prec)
{
    std::lock_guard<std::mutex> lock(m_lock);
    prec->pnext = nullptr;
    (m_precLast ? m_precLast->pnext : m_precFirst) = prec;
    m_precLast = prec;
    if (!m_peventBatch) {
        m_peventBatch = new qv::QvEvent(true);
        prec->peventBatch = m_peventBatch;
    }
    m_fWork = true;
    m_cv.notify_all();
}

bool DecompressStagingBuffer::ProduceChunk(void *pvTarget, const SStorageOpenFile &open,
                                           const SDsarChunk &chunk)
{
    ++m_cChunkProduced;
    if (m_pqueue) {
        dstorage::SRequest request;
        request.compressionFormat = RuntimeFormatOfChunk(chunk.format);
        request.pfile = open.pfile;
        request.ibSource = chunk.ibStored;
        request.cbSource = chunk.cbStored;
        request.pvDest = pvTarget;
        request.cbDest = chunk.cbLogical;
        request.cbUncompressed = chunk.cbLogical;
        m_pqueue->EnqueueRequest(request);
        return true;
    }
    return ReadAndDecompressChunk(m_pbackend, pvTarget, open, chunk);
}

bool DecompressStagingBuffer::ReadPlain(void *pvDst, const SStorageOpenFile &open, uint64_t ib, uint64_t cb,
                                        uint32_t *pcbRead)
{
    SCompletionRecord *prec = PrecNew(kcbRecordAlign);
    if (!prec)
        return false;
    prec->pcbRead = pcbRead;
    Push(prec);
    if (!m_pqueue) {
        const bool fOk = ReadFileAt(open, pvDst, ib, cb);
        prec->fFailed = !fOk;
        return fOk;
    }
    const uint64_t cbPieceMax = m_texture.cbRuntimeStaging / 2;
    for (uint64_t cbDone = 0; cbDone < cb;) {
        const uint32_t cbPiece = uint32_t(cb - cbDone < cbPieceMax ? cb - cbDone : cbPieceMax);
        dstorage::SRequest request;
        request.pfile = open.pfile;
        request.ibSource = ib + cbDone;
        request.cbSource = cbPiece;
        request.pvDest = static_cast<uint8_t *>(pvDst) + cbDone;
        request.cbDest = cbPiece;
        request.cbUncompressed = cbPiece;
        m_pqueue->EnqueueRequest(request);
        cbDone += cbPiece;
    }
    return true;
}

bool DecompressStagingBuffer::ReadChunk(void *pvDst, bool fAlwaysStage, const SStorageOpenFile &open,
                                        const SDsarChunk &chunk, uint32_t ibInChunk, uint32_t cb,
                                        uint32_t *pcbRead)
{
    SCompletionRecord *prec = nullptr;
    void *pvTarget = pvDst;
    if (ibInChunk == 0 && cb == chunk.cbLogical && !fAlwaysStage) {
        // The whole chunk goes straight to the destination.
        prec = PrecNew(kcbCopyOnlyAlign);
        if (!prec)
            return false;
    } else {
        std::unique_lock<std::mutex> lock(m_lock);
        SCompletionRecord *precLast = m_precLast;
        if (m_peventBatch && precLast && precLast->pbStaged && precLast->pchunk == &chunk) {
            // Parts of a chunk staged in this batch share its one decompression.
            if (ibInChunk == precLast->ibCopy + precLast->cbCopy &&
                pvDst == static_cast<uint8_t *>(precLast->pvDst) + precLast->cbCopy &&
                precLast->pcbRead == pcbRead) {
                precLast->cbCopy += cb;
                return !precLast->fFailed;
            }
            const uint32_t ibRec = AlignUp(m_ibWrite, kcbCopyOnlyAlign);
            if (uint64_t(ibRec) + kcbRecordSlot <= m_cb) {
                m_ibWrite = ibRec + kcbRecordSlot;
                auto *precCopy = new (m_pb + ibRec) SCompletionRecord{};
                precCopy->pbStaged = precLast->pbStaged;
                precCopy->pchunk = &chunk;
                precCopy->cbStaged = precLast->cbStaged;
                precCopy->pvDst = pvDst;
                precCopy->cbCopy = cb;
                precCopy->ibCopy = ibInChunk;
                precCopy->subresource = kNoSubresource;
                precCopy->fCopyOnly = true;
                precCopy->fFailed = precLast->fFailed;
                precCopy->pcbRead = pcbRead;
                lock.unlock();
                Push(precCopy);
                return !precCopy->fFailed;
            }
        }
        lock.unlock();
        auto *pb = static_cast<uint8_t *>(Alloc(chunk.cbLogical + kcbRecordSlot, kcbRecordAlign));
        if (!pb) {
            m_pbackend->Log("DecompressStagingBuffer allocation failed: %u bytes. Increase buffer size.\n",
                            chunk.cbLogical);
            return false;
        }
        prec = new (pb) SCompletionRecord{};
        prec->pbStaged = pb + kcbRecordSlot;
        prec->pchunk = &chunk;
        prec->cbStaged = chunk.cbLogical;
        prec->pvDst = pvDst;
        prec->cbCopy = cb;
        prec->ibCopy = ibInChunk;
        pvTarget = prec->pbStaged;
    }
    prec->subresource = kNoSubresource;
    prec->pcbRead = pcbRead;
    Push(prec);
    // The completion thread reads the flag only once the batch has closed, which the worker
    // does later.
    const bool fOk = ProduceChunk(pvTarget, open, chunk);
    prec->fFailed = !fOk;
    return fOk;
}

bool DecompressStagingBuffer::FPushTextureHold(d3d12::CResource *ptex)
{
    SCompletionRecord *prec = PrecNew(kcbRecordAlign);
    if (!prec)
        return false;
    ptex->AddRef();
    prec->ptex = ptex;
    prec->subresource = kNoSubresource;
    Push(prec);
    return true;
}

void DecompressStagingBuffer::ReadTexture(d3d12::CResource *ptex, uint32_t subresource,
                                          const SStorageBox *pbox, const SStorageOpenFile &open, uint64_t ib,
                                          uint64_t cb)
{
    if (!FPushTextureHold(ptex))
        return;
    if (m_pqueue) {
        m_pqueue->EnqueueRequest(
            TextureRequest(ptex, subresource, pbox, open, ib, uint32_t(cb), uint32_t(cb)));
        return;
    }
    void *pv = std::malloc(cb ? cb : 1);
    if (pv && ReadFileAt(open, pv, ib, cb) && m_texture.pfn)
        m_texture.pfn(ptex, subresource, pbox, pv, cb, m_texture.pvUser);
    std::free(pv);
}

void DecompressStagingBuffer::ReadTextureChunks(d3d12::CResource *ptex, uint32_t subresource,
                                                const SStorageBox *pbox, const SStorageOpenFile &open,
                                                const SDsarChunk *achunk, uint32_t cChunk, uint32_t ibInFirst,
                                                uint64_t cb)
{
    uint64_t cbSum = 0;
    for (uint32_t i = 0; i < cChunk; ++i)
        cbSum += achunk[i].cbLogical;
    if (m_pqueue && !(cChunk == 1 && ibInFirst == 0 && cb == achunk[0].cbLogical)) {
        // Staged, decompressed chunk by chunk, handed to the texture upload at completion.
        auto *pb = cbSum + kcbRecordSlot <= m_cb
                       ? static_cast<uint8_t *>(Alloc(uint32_t(cbSum) + kcbRecordSlot, kcbRecordAlign))
                       : nullptr;
        if (!pb) {
            m_pbackend->Log("DecompressStagingBuffer allocation failed: %u bytes. Increase buffer size.\n",
                            uint32_t(cbSum));
            return;
        }
        auto *prec = new (pb) SCompletionRecord{};
        ptex->AddRef();
        prec->ptex = ptex;
        prec->subresource = subresource;
        prec->fBox = pbox != nullptr;
        if (pbox)
            prec->box = *pbox;
        prec->pbStaged = pb + kcbRecordSlot;
        prec->cbStaged = uint32_t(cbSum);
        prec->ibCopy = ibInFirst;
        prec->cbCopy = uint32_t(cb);
        Push(prec);
        uint64_t ibRun = 0;
        for (uint32_t i = 0; i < cChunk; ++i) {
            ProduceChunk(prec->pbStaged + ibRun, open, achunk[i]);
            ibRun += achunk[i].cbLogical;
        }
        return;
    }
    if (!FPushTextureHold(ptex))
        return;
    if (m_pqueue) {
        // One whole chunk decompressed straight into the texture.
        dstorage::SRequest request = TextureRequest(ptex, subresource, pbox, open, achunk[0].ibStored,
                                                    achunk[0].cbStored, achunk[0].cbLogical);
        request.compressionFormat = RuntimeFormatOfChunk(achunk[0].format);
        ++m_cChunkProduced;
        m_pqueue->EnqueueRequest(request);
        return;
    }
    auto *pb = static_cast<uint8_t *>(std::malloc(cbSum ? cbSum : 1));
    bool fOk = pb != nullptr;
    uint64_t ibRun = 0;
    for (uint32_t i = 0; fOk && i < cChunk; ++i) {
        ++m_cChunkProduced;
        fOk = ReadAndDecompressChunk(m_pbackend, pb + ibRun, open, achunk[i]);
        ibRun += achunk[i].cbLogical;
    }
    if (fOk && m_texture.pfn)
        m_texture.pfn(ptex, subresource, pbox, pb + ibInFirst, cb, m_texture.pvUser);
    std::free(pb);
}

void DecompressStagingBuffer::Signal(qv::QvEvent *pevent, uint64_t *pqw, uint64_t qw)
{
    SCompletionRecord *prec = PrecNew(kcbRecordAlign);
    if (!prec) {
        if (pevent)
            pevent->Set();
        return;
    }
    prec->peventSignal = pevent;
    prec->pqwSignal = pqw;
    prec->qwSignal = qw;
    prec->subresource = kNoSubresource;
    Push(prec);
    // Closed without a submit: the queue's submit item follows.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pqueue) {
        if (m_peventBatch)
            m_pqueue->EnqueueSetEvent(SetEventThunk, m_peventBatch);
    } else if (m_peventBatch) {
        m_peventBatch->Set();
    }
    m_peventBatch = nullptr;
}

void DecompressStagingBuffer::CompletionMain()
{
    bool fBatchFailed = false;
    for (;;) {
        SCompletionRecord *prec;
        {
            // The producer links new records under the lock.
            std::unique_lock<std::mutex> lock(m_lock);
            m_cv.wait(lock, [this] { return m_fWork && m_precFirst; });
            prec = m_precFirst;
            if (prec->pnext == prec)
                return;
        }
        if (qv::QvEvent *pevent = prec->peventBatch) {
            const auto tStart = std::chrono::steady_clock::now();
            const bool fInTime = pevent->Wait(kmsBatchPatience);
            dstorage::SErrorRecord error;
            fBatchFailed = false;
            if (m_pqueue && m_pqueue->FErrorSignalled()) {
                m_pqueue->RetrieveErrorRecord(&error);
                if (error.failureCount != m_cFailureLogged) {
                    // A new failure lies in this batch: none of its reads can be trusted.
                    fBatchFailed = true;
                    m_cFailureLogged = error.failureCount;
                    m_pbackend->Log("DirectStorage error in queue '%s'; count: %u; hr: %08x\n",
                                    m_strName.empty() ? "<unnamed>" : m_strName.c_str(), error.failureCount,
                                    uint32_t(error.hrFirst));
                    if (error.fRequest)
                        m_pbackend->Log("  File: '%s'; Name: '%s'\n", error.fileName.c_str(),
                                        error.requestName.c_str());
                }
            }
            if (!fInTime) {
                m_pbackend->Log("DirectStorage timeout in queue '%s'.\n", m_strName.c_str());
                pevent->Wait();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart)
                        .count();
                m_pbackend->Log("Queue '%s' resumed activity after %.2f seconds.\n", m_strName.c_str(),
                                ms * 0.001);
            }
            delete pevent;
        }
        const bool fFailed = fBatchFailed || prec->fFailed;
        if (fFailed && prec->pcbRead)
            __atomic_store_n(prec->pcbRead, 0u, __ATOMIC_SEQ_CST);
        if (prec->pvDst && prec->pbStaged && !fFailed)
            std::memcpy(prec->pvDst, prec->pbStaged + prec->ibCopy, prec->cbCopy);
        if (prec->ptex) {
            if (prec->subresource != kNoSubresource && m_texture.pfn)
                m_texture.pfn(prec->ptex, prec->subresource, prec->fBox ? &prec->box : nullptr,
                              prec->pbStaged + prec->ibCopy, prec->cbCopy, m_texture.pvUser);
            prec->ptex->Release();
        }
        if (prec->pqwSignal)
            __atomic_exchange_n(prec->pqwSignal, prec->qwSignal, __ATOMIC_SEQ_CST);
        if (prec->peventSignal)
            prec->peventSignal->Set();
        std::lock_guard<std::mutex> lock(m_lock);
        m_precFirst = prec->pnext;
        if (!m_precFirst) {
            m_precLast = nullptr;
            m_fWork = false;
            // Every record has completed and nothing was allocated after this one
            // (a producer may hold space it has not pushed yet): the buffer is
            // reused from its start.
            const uint8_t *pbEnd = prec->pbStaged && !prec->fCopyOnly
                                       ? prec->pbStaged + prec->cbStaged
                                       : reinterpret_cast<uint8_t *>(prec) + kcbRecordSlot;
            if (pbEnd == m_pb + m_ibWrite) {
                m_ibWrite = 0;
                m_fSpace = true;
            }
            m_cv.notify_all();
        }
    }
}
