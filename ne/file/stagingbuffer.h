#pragma once

#include "ne/file/dstoragebackend.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A queue's staging buffer: a linear buffer of completion records and staged
// chunks, and a completion thread that finishes reads in the order they were
// issued. The queue's worker is the only producer, the completion thread the
// only consumer; the lock guards the write offset, the list and the open
// batch. Records complete after their batch's event; the buffer's space comes
// back all at once, when the last record has completed.

struct SCompletionRecord;

class DecompressStagingBuffer
{
public:
    DecompressStagingBuffer(DStorageBackend *pbackend, uint32_t cb, const SStorageTextureCallback &texture,
                            const char *pszName);
    ~DecompressStagingBuffer();

    // From then on reads become runtime requests.
    void AttachQueue(dstorage::CQueue *pqueue);
    // Space in the buffer, or null when it can never fit. May wait until the
    // buffer is empty.
    void *Alloc(uint32_t cb, uint32_t cbAlign);
    void Push(SCompletionRecord *prec);

    // The memory reads answer whether the bytes arrive. On the CPU path they have arrived (or
    // not) on return; a runtime read that fails later writes 0 to *pcbRead at its completion,
    // before the signals that follow it.
    bool ReadPlain(void *pvDst, const SStorageOpenFile &open, uint64_t ib, uint64_t cb, uint32_t *pcbRead);
    bool ReadChunk(void *pvDst, bool fAlwaysStage, const SStorageOpenFile &open, const SDsarChunk &chunk,
                   uint32_t ibInChunk, uint32_t cb, uint32_t *pcbRead);
    void ReadTexture(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                     const SStorageOpenFile &open, uint64_t ib, uint64_t cb);
    void ReadTextureChunks(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                           const SStorageOpenFile &open, const SDsarChunk *achunk, uint32_t cChunk,
                           uint32_t ibInFirst, uint64_t cb);
    void Signal(qv::QvEvent *pevent, uint64_t *pqw, uint64_t qw);
    // Closes the open batch.
    void Flush();

    // Test seam: times the whole of a chunk was produced (decoded or requested).
    uint64_t m_cChunkProduced = 0;

private:
    SCompletionRecord *PrecNew(uint32_t cbAlign);
    // A record that holds the texture until the reads before it complete.
    bool FPushTextureHold(d3d12::CResource *ptex);
    void CloseBatchLocked();
    bool ProduceChunk(void *pvTarget, const SStorageOpenFile &open, const SDsarChunk &chunk);
    void CompletionMain();
    void SetSpace(bool fSet);
    void SetWork(bool fSet);

    DStorageBackend *m_pbackend;
    uint8_t *m_pb = nullptr;
    uint32_t m_cb;
    uint32_t m_ibWrite = 0;
    SCompletionRecord *m_precFirst = nullptr;
    SCompletionRecord *m_precLast = nullptr;
    std::mutex m_lock;
    std::condition_variable m_cv; // work and space changes
    bool m_fWork = false;
    bool m_fSpace = true;
    qv::QvEvent *m_peventBatch = nullptr; // the open batch's event
    std::thread m_thread;
    SStorageTextureCallback m_texture;
    std::string m_strName;
    dstorage::CQueue *m_pqueue = nullptr;
    uint32_t m_cFailureLogged = 0;
};
