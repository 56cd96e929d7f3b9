#pragma once

#include "ne/file/famgr.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

class CStaticLock;
class CRamFile;
class CRamRead;

constexpr int32_t kcidRamFileData = 703;

// A whole file held in memory inside a loaded pack, found by the hash of its
// name. The pack loader makes and fills it; the RAM file system only reads it.
struct SRamFileData : SLoadable
{
    SRamFileData *m_pdataNextBucket = nullptr; // the next record of the same name bucket
    CRamFile *m_pfileFirst = nullptr;          // the handles open on it
    uint64_t m_hashName = 0;                   // HashName of the name
    int64_t m_cb = 0;
    const uint8_t *m_pb = nullptr;
};

using PFNRAMREADCOMPLETE = void (*)(CRamRead *pread, int32_t stat, void *pvUser);

// What a caller may say about a read; every field has a "not given" value.
struct CRamReadDesc
{
    int64_t m_usDeadline = -1;
    PFNRAMREADCOMPLETE m_pfnComplete = nullptr;
    void *m_pvUser = nullptr;
    int64_t m_ibOffset = -1; // -1: at the handle's position
    int32_t m_priority = -1; // -1: the default
};

// An open RAM file. Attached (open on a record) it holds an internal
// reference of its own; each unfinished read holds one more.
class CRamFile : public CFaObject
{
public:
    static constexpr uint8_t s_fClosing = 1;

    // Unlinks every request still in its list.
    ~CRamFile() override;
    void Recycle() override;
    // The caller dropped the last handle: closes as soon as its reads are done.
    void Abandon(SFaLockFrame *pframe) override;

    CRamFile *m_pfileNext = nullptr; // the next handle open on the same record
    SRamFileData *m_pdata = nullptr; // null once detached
    int64_t m_ibPos = -1;            // where a read without an offset begins
    CRamRead *m_preadFirst = nullptr;
    CRamRead *m_preadLast = nullptr;
    uint8_t m_grf = 0;
};

// One read request. While queued it holds an internal reference on itself
// and on its handle; a request always runs to its end.
class CRamRead : public CFaObject
{
public:
    static constexpr uint8_t s_fQueued = 1;
    static constexpr uint8_t s_fCopying = 2;
    static constexpr uint8_t s_fFinishing = 4;
    static constexpr uint8_t s_fFinished = 8;

    ~CRamRead() override;
    void Recycle() override;

    CRamRead *m_preadNextQueue = nullptr;
    CRamRead *m_preadPrevQueue = nullptr;
    CRamRead *m_preadNextFile = nullptr;
    CRamRead *m_preadPrevFile = nullptr;
    CRamFile *m_pfile = nullptr;
    void *m_pvDest = nullptr;
    int64_t m_cbRequested = 0;
    int64_t m_cbCopy = 0;     // the request cut at the end of the file
    int64_t m_usDeadline = 0; // 0: needed now
    PFNRAMREADCOMPLETE m_pfnComplete = nullptr;
    void *m_pvUser = nullptr;
    int64_t m_ibOffset = -1;
    int32_t m_priority = kFaPriorityDefault; // larger is more urgent
    uint8_t m_grf = 0;
    int32_t m_stat = FASTK_Pending;
};

// The RAM file system: files that live inside loaded packs, opened and read
// like files on disk. Reads are copies, queued by deadline and priority and
// carried out within a per-frame byte budget. One global object; its lock
// guards all of it; any thread.
class CRamFileSys
{
public:
    static constexpr int s_cchPrefixMax = 256;
    static constexpr int s_cBucket = 2087;
    static constexpr uint64_t s_cbFrameBudget = 0x55555; // a third of a mebibyte

    // Start-up: the archive root, stripped from names before they are hashed.
    void Init();
    // Every frame: the frame's copy budget starts again and queued reads are
    // copied; the first one whatever its size.
    void Pump();

    // The record's class hooks: findable from registration to unregistration.
    // Unregistering carries out the reads of the handles open on it and
    // detaches them.
    void Register(SRamFileData *pdata);
    void Unregister(SRamFileData *pdata);

    // *ppfile receives a new handle (releasing what it held). 11 when no
    // record has the name's hash.
    int32_t Open(CRamFile **ppfile, const char *pszName);
    // 1 when reads are pending and fWait is false: the last of them detaches
    // the handle. Else detaches it (waiting for its reads) and returns 0.
    int32_t Close(CRamFile *pfile, bool fWait);
    // -1 for a null or detached handle.
    int64_t FileSize(CRamFile *pfile);

    // Queues a read of cb bytes into pvDest; *ppread (when given) receives the
    // request. Returns its status, or 1 while it is pending and fWait is false.
    int32_t QueueRead(CRamRead **ppread, CRamFile *pfile, bool fWait, int64_t cb, void *pvDest,
                      const CRamReadDesc *pdesc);
    int32_t WaitRead(CRamRead *pread, bool fWait);
    // A queued request is finished with status 2 (its callback runs).
    int32_t CancelRead(CRamRead *pread, bool fWait);
    void SetReadUrgency(CRamRead *pread, int64_t usDeadline, int32_t priority);

    const char *PszPrefix() const { return m_szPrefix; }
    int CchPrefix() const { return m_cchPrefix; }
    uint64_t CbFrame() const { return m_cbFrame; }

private:
    SRamFileData *&PdataBucket(uint64_t hash);
    void Detach(CRamFile *pfile);
    void Reposition(CRamRead *pread);
    void UnlinkQueue(CRamRead *pread);
    void InsertQueueAfter(CRamRead *pread, CRamRead *preadPrev);
    void RunQueue(bool fFreeFirst);
    void Finish(CRamRead *pread, int32_t stat);
    void WaitLocked(CRamRead *pread);

    uint64_t m_cbFrame = 0; // bytes copied in the current frame
    CRamRead *m_preadHead = nullptr;
    CRamRead *m_preadTail = nullptr;
    int32_t m_cchPrefix = 0;
    char m_szPrefix[s_cchPrefixMax] = {};
    SRamFileData *m_apdataBucket[s_cBucket] = {};
};

extern CRamFileSys g_ramfilesys;

// Guards the RAM file requests (try-complete, poll, status, open); any thread.
CStaticLock *PRamFileReqLock();
