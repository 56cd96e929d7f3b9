#include "extern/standin/dstorage/dstorage.h"
#include "ne/file/dsar.h"
#include "ne/file/dstoragebackend.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

// CPU decompression of container chunks: on the queue's worker without the
// storage runtime, and on a small pool of threads for the runtime's custom
// decompression requests.

namespace {

constexpr uint32_t kcRequestBatch = 64;

// The chunk decoders know the chunk formats; the runtime's custom formats map
// back onto them. GDeflate has no decoder here.
uint8_t ChunkFormatOfRuntime(uint8_t format)
{
    switch (format) {
    case 128:
        return kfmtDsarZlib;
    case 129:
        return kfmtDsarLz4;
    case dstorage::kfmtGDeflate:
        return kfmtDsarGDeflate;
    default:
        return 0xff;
    }
}

} // namespace

uint8_t RuntimeFormatOfChunk(uint8_t format)
{
    switch (format) {
    case kfmtDsarZlib:
        return 128;
    case kfmtDsarGDeflate:
        return dstorage::kfmtGDeflate;
    case kfmtDsarLz4:
        return 129;
    default:
        return dstorage::kfmtNone;
    }
}

bool ReadFileAt(const SStorageOpenFile &open, void *pv, uint64_t ib, uint64_t cb)
{
    if (open.mode != kmodeStorageHandle)
        return false;
    auto *pb = static_cast<uint8_t *>(pv);
    for (uint64_t cbDone = 0; cbDone < cb;) {
        const ssize_t cbGot = ::pread(open.fd, pb + cbDone, cb - cbDone, off_t(ib + cbDone));
        if (cbGot <= 0)
            return false;
        cbDone += uint64_t(cbGot);
    }
    return true;
}

bool ReadAndDecompressChunk(DStorageBackend *pbackend, void *pvDst, const SStorageOpenFile &open,
                            const SDsarChunk &chunk)
{
    void *pvStored = std::malloc(chunk.cbStored ? chunk.cbStored : 1);
    if (!pvStored || !ReadFileAt(open, pvStored, chunk.ibStored, chunk.cbStored)) {
        std::free(pvStored);
        return false;
    }
    const bool fOk = FDsarDecodeChunk(chunk.format, static_cast<const uint8_t *>(pvStored), chunk.cbStored,
                                      static_cast<uint8_t *>(pvDst), chunk.cbLogical);
    std::free(pvStored);
    if (!fOk)
        pbackend->Log("Decompression failed @ 0x%p, Format=0x%x, SrcSize=%u, DstSize=%u.\n", pvDst,
                      unsigned(chunk.format), chunk.cbStored, chunk.cbLogical);
    return fOk;
}

// Threads that take the runtime's custom requests when its queue's event is
// set and decompress them one job each.
struct SDecompressPool
{
    DStorageBackend *pbackend;
    std::mutex lock;
    std::condition_variable cv;
    bool fEvent = false; // the custom queue's event
    bool fStop = false;
    std::deque<dstorage::SCustomRequest> ajob;
    std::vector<std::thread> athread;
};

namespace {

void SetPoolEvent(void *pv)
{
    auto *ppool = static_cast<SDecompressPool *>(pv);
    std::lock_guard<std::mutex> lock(ppool->lock);
    ppool->fEvent = true;
    ppool->cv.notify_all();
}

// Drains the custom queue in batches into jobs.
void DecompressWait(SDecompressPool *ppool)
{
    dstorage::CCustomDecompressionQueue *pqueue = ppool->pbackend->m_pqueueCustom;
    dstorage::SCustomRequest arequest[kcRequestBatch];
    for (;;) {
        const uint32_t c = pqueue->GetRequests1(dstorage::kgrfGetCustom | dstorage::kgrfGetBuiltIn,
                                                kcRequestBatch, arequest);
        if (c == 0)
            return;
        std::lock_guard<std::mutex> lock(ppool->lock);
        ppool->ajob.insert(ppool->ajob.end(), arequest, arequest + c);
        ppool->cv.notify_all();
    }
}

void DecompressCallback(SDecompressPool *ppool, const dstorage::SCustomRequest &request)
{
    const bool fTemporary = (request.flags & dstorage::kgrfCustomDestInUploadHeap) != 0;
    uint8_t *pbTarget = fTemporary ? static_cast<uint8_t *>(std::malloc(request.cbDst ? request.cbDst : 1))
                                   : static_cast<uint8_t *>(request.pvDst);
    const uint8_t format = ChunkFormatOfRuntime(request.compressionFormat);
    bool fOk = pbTarget && request.cbSrc <= UINT32_MAX && request.cbDst <= UINT32_MAX &&
               FDsarDecodeChunk(format, static_cast<const uint8_t *>(request.pvSrc), uint32_t(request.cbSrc),
                                pbTarget, uint32_t(request.cbDst));
    if (fOk && fTemporary)
        std::memcpy(request.pvDst, pbTarget, request.cbDst);
    if (!fOk)
        ppool->pbackend->Log("Decompression failed @ 0x%p, Format=0x%x, SrcSize=%llu, DstSize=%llu.\n",
                             request.pvSrc, unsigned(request.compressionFormat),
                             static_cast<unsigned long long>(request.cbSrc),
                             static_cast<unsigned long long>(request.cbDst));
    if (fTemporary)
        std::free(pbTarget);
    const dstorage::SCustomResult result = {request.id, fOk ? dstorage::kOk : dstorage::kErrFail};
    ppool->pbackend->m_pqueueCustom->SetRequestResults(1, &result);
}

void PoolMain(SDecompressPool *ppool)
{
    std::unique_lock<std::mutex> lock(ppool->lock);
    for (;;) {
        ppool->cv.wait(lock, [ppool] { return ppool->fStop || ppool->fEvent || !ppool->ajob.empty(); });
        if (ppool->fStop)
            return;
        if (ppool->fEvent) {
            ppool->fEvent = false;
            lock.unlock();
            DecompressWait(ppool);
            lock.lock();
            continue;
        }
        const dstorage::SCustomRequest request = ppool->ajob.front();
        ppool->ajob.pop_front();
        lock.unlock();
        DecompressCallback(ppool, request);
        lock.lock();
    }
}

} // namespace

SDecompressPool *PDecompressPoolCreate(DStorageBackend *pbackend, uint32_t cThread)
{
    auto *ppool = new SDecompressPool;
    ppool->pbackend = pbackend;
    for (uint32_t i = 0; i < cThread; ++i)
        ppool->athread.emplace_back(PoolMain, ppool);
    pbackend->m_pqueueCustom->SetEventCallback(SetPoolEvent, ppool);
    return ppool;
}

void DecompressPoolDestroy(SDecompressPool *ppool)
{
    ppool->pbackend->m_pqueueCustom->SetEventCallback(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(ppool->lock);
        ppool->fStop = true;
        ppool->cv.notify_all();
    }
    for (std::thread &thread : ppool->athread)
        thread.join();
    // Requests nobody will decompress now still complete, as failures.
    DecompressWait(ppool);
    for (const dstorage::SCustomRequest &request : ppool->ajob) {
        const dstorage::SCustomResult result = {request.id, dstorage::kErrFail};
        ppool->pbackend->m_pqueueCustom->SetRequestResults(1, &result);
    }
    delete ppool;
}
