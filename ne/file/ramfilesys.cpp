#include "ne/file/ramfilesys.h"

#include "ne/core/hashname.h"
#include "ne/core/slotheap.h"
#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"
#include "ne/file/slotheaps.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <cstring>
#include <new>

CRamFileSys g_ramfilesys;

static_assert(sizeof(CRamFile) <= 72, "the CRamFile slot heap's slot size");
static_assert(sizeof(CRamRead) <= 144, "the CRamRead slot heap's slot size");

namespace {

// Entering initialises a lock that its constructor has not reached yet.
CStaticLock s_lockRamFileSys;
CStaticLock s_lockRamFileReq;

// True when a should be copied before b.
bool FMoreUrgent(const CRamRead *a, const CRamRead *b)
{
    return a->m_usDeadline < b->m_usDeadline ||
           (a->m_usDeadline == b->m_usDeadline && a->m_priority > b->m_priority);
}

void LinkFileRead(CRamFile *pfile, CRamRead *pread)
{
    pread->m_preadPrevFile = pfile->m_preadLast;
    pread->m_preadNextFile = nullptr;
    if (pfile->m_preadLast)
        pfile->m_preadLast->m_preadNextFile = pread;
    else
        pfile->m_preadFirst = pread;
    pfile->m_preadLast = pread;
}

void UnlinkFileRead(CRamRead *pread)
{
    CRamFile *pfile = pread->m_pfile;
    if (!pfile)
        return;
    if (pread->m_preadPrevFile)
        pread->m_preadPrevFile->m_preadNextFile = pread->m_preadNextFile;
    else if (pfile->m_preadFirst == pread)
        pfile->m_preadFirst = pread->m_preadNextFile;
    if (pread->m_preadNextFile)
        pread->m_preadNextFile->m_preadPrevFile = pread->m_preadPrevFile;
    else if (pfile->m_preadLast == pread)
        pfile->m_preadLast = pread->m_preadPrevFile;
    pread->m_preadNextFile = pread->m_preadPrevFile = nullptr;
}

} // namespace

QM_DEFINE_DATA_FACTORY(SRamFileData, kcidRamFileData)

CStaticLock *PRamFileReqLock()
{
    return &s_lockRamFileReq;
}

CRamFile::~CRamFile()
{
    while (CRamRead *pread = m_preadFirst) {
        UnlinkFileRead(pread);
        pread->m_pfile = nullptr;
    }
}

void CRamFile::Recycle()
{
    this->~CRamFile();
    g_slotheapRamFile.Free(this);
}

void CRamFile::Abandon(SFaLockFrame *pframe)
{
    (void)pframe;
    m_grf |= s_fClosing;
    if (!m_preadFirst && m_pdata) {
        // Detaching drops the internal reference of the open life, which may
        // be the last: nothing touches the handle after this.
        SRamFileData *pdata = m_pdata;
        CRamFile **ppfile = &pdata->m_pfileFirst;
        while (*ppfile && *ppfile != this)
            ppfile = &(*ppfile)->m_pfileNext;
        if (*ppfile)
            *ppfile = m_pfileNext;
        m_pfileNext = nullptr;
        m_pdata = nullptr;
        m_ibPos = -1;
        ReleaseObjectRef(this);
    }
}

CRamRead::~CRamRead()
{
    if (m_pfile) {
        UnlinkFileRead(this);
        CRamFile *pfile = m_pfile;
        m_pfile = nullptr;
        ReleaseObjectRef(pfile);
    }
}

void CRamRead::Recycle()
{
    this->~CRamRead();
    g_slotheapRamRead.Free(this);
}

void CRamFileSys::Init()
{
    const char *pszRoot = CArchiveMgr::PszArchiveRoot();
    CStaticLockScope lock(&s_lockRamFileSys);
    const size_t cch = std::min(std::strlen(pszRoot), size_t(s_cchPrefixMax - 1));
    std::memcpy(m_szPrefix, pszRoot, cch);
    m_szPrefix[cch] = 0;
    m_cchPrefix = int32_t(cch);
}

void CRamFileSys::Pump()
{
    CStaticLockScope lock(&s_lockRamFileSys);
    m_cbFrame = 0;
    RunQueue(true);
}

SRamFileData *&CRamFileSys::PdataBucket(uint64_t hash)
{
    const uint32_t fold = uint32_t(hash >> 32) ^ uint32_t(hash);
    return m_apdataBucket[fold % uint32_t(s_cBucket)];
}

void CRamFileSys::Register(SRamFileData *pdata)
{
    if (!pdata)
        return;
    CStaticLockScope lock(&s_lockRamFileSys);
    SRamFileData *&pdataFirst = PdataBucket(pdata->m_hashName);
    pdata->m_pdataNextBucket = pdataFirst;
    pdataFirst = pdata;
}

void CRamFileSys::Unregister(SRamFileData *pdata)
{
    if (!pdata)
        return;
    CStaticLockScope lock(&s_lockRamFileSys);
    for (SRamFileData **ppdata = &PdataBucket(pdata->m_hashName); *ppdata;
         ppdata = &(*ppdata)->m_pdataNextBucket) {
        if (*ppdata == pdata) {
            *ppdata = pdata->m_pdataNextBucket;
            break;
        }
    }
    pdata->m_pdataNextBucket = nullptr;
    // The bytes go with the record: every read of them is carried out first.
    while (CRamFile *pfile = pdata->m_pfileFirst) {
        pfile->m_cRefInternal.fetch_add(1);
        pfile->m_grf |= CRamFile::s_fClosing;
        while (CRamRead *pread = pfile->m_preadFirst)
            WaitLocked(pread);
        Detach(pfile);
        ReleaseObjectRef(pfile);
    }
}

void CRamFileSys::Detach(CRamFile *pfile)
{
    if (!pfile->m_pdata)
        return;
    pfile->m_cRefInternal.fetch_add(1); // Abandon must not see the last reference go
    pfile->Abandon(nullptr);
    ReleaseObjectRef(pfile);
}

int32_t CRamFileSys::Open(CRamFile **ppfile, const char *pszName)
{
    if (!ppfile || !pszName)
        return FASTK_BadArgument;
    CStaticLockScope lock(&s_lockRamFileSys);
    if (CRamFile *pfileOld = *ppfile) {
        *ppfile = nullptr;
        ReleaseHandleLocked(pfileOld);
    }
    const char *pszRest = pszName;
    if (m_cchPrefix > 0 && strncasecmp(pszName, m_szPrefix, size_t(m_cchPrefix)) == 0)
        pszRest = pszName + m_cchPrefix;
    const uint64_t hash = uint64_t(HashName(pszRest));
    SRamFileData *pdata = PdataBucket(hash);
    while (pdata && pdata->m_hashName != hash)
        pdata = pdata->m_pdataNextBucket;
    if (!pdata)
        return FASTK_NotFound;
    void *pv = g_slotheapRamFile.PvAlloc();
    if (!pv)
        return FASTK_NoSpace;
    CRamFile *pfile = new (pv) CRamFile;
    pfile->m_plockOwner = &s_lockRamFileSys;
    pfile->m_cRefInternal.store(1); // the open life
    pfile->m_cRefHandle.store(1);   // the caller's
    pfile->m_pdata = pdata;
    pfile->m_pfileNext = pdata->m_pfileFirst;
    pdata->m_pfileFirst = pfile;
    *ppfile = pfile;
    return FASTK_Ok;
}

int32_t CRamFileSys::Close(CRamFile *pfile, bool fWait)
{
    if (!pfile)
        return FASTK_Ok;
    CStaticLockScope lock(&s_lockRamFileSys);
    if (!pfile->m_pdata)
        return FASTK_Ok;
    pfile->m_grf |= CRamFile::s_fClosing;
    if (pfile->m_preadFirst && !fWait)
        return FASTK_Pending;
    pfile->m_cRefInternal.fetch_add(1);
    while (CRamRead *pread = pfile->m_preadFirst)
        WaitLocked(pread);
    Detach(pfile);
    ReleaseObjectRef(pfile);
    return FASTK_Ok;
}

int64_t CRamFileSys::FileSize(CRamFile *pfile)
{
    if (!pfile)
        return -1;
    CStaticLockScope lock(&s_lockRamFileSys);
    return pfile->m_pdata ? pfile->m_pdata->m_cb : -1;
}

void CRamFileSys::UnlinkQueue(CRamRead *pread)
{
    if (pread->m_preadPrevQueue)
        pread->m_preadPrevQueue->m_preadNextQueue = pread->m_preadNextQueue;
    else
        m_preadHead = pread->m_preadNextQueue;
    if (pread->m_preadNextQueue)
        pread->m_preadNextQueue->m_preadPrevQueue = pread->m_preadPrevQueue;
    else
        m_preadTail = pread->m_preadPrevQueue;
    pread->m_preadNextQueue = pread->m_preadPrevQueue = nullptr;
}

void CRamFileSys::InsertQueueAfter(CRamRead *pread, CRamRead *preadPrev)
{
    CRamRead *preadNext = preadPrev ? preadPrev->m_preadNextQueue : m_preadHead;
    pread->m_preadPrevQueue = preadPrev;
    pread->m_preadNextQueue = preadNext;
    if (preadPrev)
        preadPrev->m_preadNextQueue = pread;
    else
        m_preadHead = pread;
    if (preadNext)
        preadNext->m_preadPrevQueue = pread;
    else
        m_preadTail = pread;
}

void CRamFileSys::Reposition(CRamRead *pread)
{
    // A read that became less urgent falls back behind the reads that now
    // beat it, never behind a later read of its own handle.
    CRamRead *preadAfter = pread->m_preadNextQueue;
    while (preadAfter && preadAfter->m_pfile != pread->m_pfile && FMoreUrgent(preadAfter, pread))
        preadAfter = preadAfter->m_preadNextQueue;
    if (preadAfter != pread->m_preadNextQueue) {
        UnlinkQueue(pread);
        InsertQueueAfter(pread, preadAfter ? preadAfter->m_preadPrevQueue : m_preadTail);
    }
    // Towards the head: an earlier read of the same handle is promoted
    // instead of overtaken, so a handle's reads keep their order.
    for (CRamRead *preadPrev = pread->m_preadPrevQueue; preadPrev && FMoreUrgent(pread, preadPrev);
         preadPrev = preadPrev->m_preadPrevQueue) {
        if (preadPrev->m_pfile == pread->m_pfile) {
            preadPrev->m_priority = std::max(preadPrev->m_priority, pread->m_priority);
            preadPrev->m_usDeadline = std::min(preadPrev->m_usDeadline, pread->m_usDeadline);
            Reposition(preadPrev);
            break;
        }
    }
    CRamRead *preadPrev = pread->m_preadPrevQueue;
    while (preadPrev && FMoreUrgent(pread, preadPrev))
        preadPrev = preadPrev->m_preadPrevQueue;
    if (preadPrev != pread->m_preadPrevQueue) {
        UnlinkQueue(pread);
        InsertQueueAfter(pread, preadPrev);
    }
}

void CRamFileSys::RunQueue(bool fFreeFirst)
{
    bool fFree = fFreeFirst;
    // Callbacks leave the lock, so every round starts again from the head.
    while (CRamRead *pread = m_preadHead) {
        if (!fFree && pread->m_usDeadline != 0 && m_cbFrame + uint64_t(pread->m_cbCopy) > s_cbFrameBudget)
            break;
        fFree = false;
        m_cbFrame += uint64_t(pread->m_cbCopy);
        UnlinkQueue(pread);
        pread->m_grf = uint8_t((pread->m_grf & ~CRamRead::s_fQueued) | CRamRead::s_fCopying);
        const SRamFileData *pdata = pread->m_pfile ? pread->m_pfile->m_pdata : nullptr;
        if (pdata && pread->m_cbCopy > 0)
            std::memcpy(pread->m_pvDest, pdata->m_pb + pread->m_ibOffset, size_t(pread->m_cbCopy));
        Finish(pread, FASTK_Ok);
    }
}

void CRamFileSys::Finish(CRamRead *pread, int32_t stat)
{
    if (pread->m_grf & CRamRead::s_fQueued)
        UnlinkQueue(pread);
    pread->m_grf = uint8_t((pread->m_grf & ~(CRamRead::s_fQueued | CRamRead::s_fCopying)) |
                           CRamRead::s_fFinishing | CRamRead::s_fFinished);
    pread->m_stat = stat;
    CRamFile *pfile = pread->m_pfile;
    UnlinkFileRead(pread);
    pread->m_pfile = nullptr;
    if (pread->m_pfnComplete) {
        s_lockRamFileSys.Leave();
        pread->m_pfnComplete(pread, stat, pread->m_pvUser);
        s_lockRamFileSys.Enter();
    }
    if (pfile) {
        if ((pfile->m_grf & CRamFile::s_fClosing) && !pfile->m_preadFirst)
            Detach(pfile);
        ReleaseObjectRef(pfile);
    }
    ReleaseObjectRef(pread); // the reference of its time in the queue
}

void CRamFileSys::WaitLocked(CRamRead *pread)
{
    if (pread->m_grf & CRamRead::s_fFinished)
        return;
    pread->m_cRefInternal.fetch_add(1);
    pread->m_usDeadline = 0;
    if (pread->m_grf & CRamRead::s_fQueued)
        Reposition(pread);
    while (!(pread->m_grf & CRamRead::s_fFinished) && m_preadHead)
        RunQueue(true);
    ReleaseObjectRef(pread);
}

int32_t CRamFileSys::QueueRead(CRamRead **ppread, CRamFile *pfile, bool fWait, int64_t cb, void *pvDest,
                               const CRamReadDesc *pdesc)
{
    CStaticLockScope lock(&s_lockRamFileSys);
    void *pv = g_slotheapRamRead.PvAlloc();
    if (!pv)
        return FASTK_NoSpace;
    CRamRead *pread = new (pv) CRamRead;
    pread->m_plockOwner = &s_lockRamFileSys;
    pread->m_cRefInternal.store(1); // this call's
    if (ppread) {
        if (CRamRead *preadOld = *ppread)
            ReleaseHandleLocked(preadOld);
        pread->m_cRefHandle.store(1);
        *ppread = pread;
    }
    pread->m_pvDest = pvDest;
    pread->m_cbRequested = cb;
    const CRamReadDesc desc = pdesc ? *pdesc : CRamReadDesc();
    pread->m_pfnComplete = desc.m_pfnComplete;
    pread->m_pvUser = desc.m_pvUser;
    pread->m_ibOffset = desc.m_ibOffset;
    pread->m_priority = desc.m_priority == -1 ? kFaPriorityDefault : desc.m_priority;
    pread->m_usDeadline = fWait ? 0 : FaDeadline(desc.m_usDeadline);

    int32_t stat = FASTK_Pending;
    int64_t ibOffset = 0;
    if ((!pvDest && cb != 0) || cb < 0 || desc.m_ibOffset < -1) {
        stat = FASTK_BadArgument;
    } else if (!pfile) {
        stat = FASTK_BadFile;
    } else if (!pfile->m_pdata || (pfile->m_grf & CRamFile::s_fClosing)) {
        stat = FASTK_FileClosing;
    } else {
        // A handle that has not read yet reads from the start.
        ibOffset = desc.m_ibOffset == -1 ? std::max<int64_t>(pfile->m_ibPos, 0) : desc.m_ibOffset;
        if (ibOffset >= pfile->m_pdata->m_cb)
            stat = FASTK_EndOfFile;
    }
    if (stat != FASTK_Pending) {
        pread->m_stat = stat;
        pread->m_grf = CRamRead::s_fFinishing | CRamRead::s_fFinished;
        ReleaseObjectRef(pread);
        return stat;
    }

    const int64_t cbSize = pfile->m_pdata->m_cb;
    pread->m_ibOffset = ibOffset;
    pread->m_cbCopy = std::min(cb, cbSize - ibOffset);
    pfile->m_ibPos = ibOffset + pread->m_cbCopy;

    pread->m_pfile = pfile;
    pfile->m_cRefInternal.fetch_add(1);
    LinkFileRead(pfile, pread);
    pread->m_cRefInternal.fetch_add(1); // its time in the queue
    InsertQueueAfter(pread, m_preadTail);
    pread->m_grf = CRamRead::s_fQueued;
    Reposition(pread);

    RunQueue(false);
    if (!(pread->m_grf & CRamRead::s_fFinished) && fWait)
        WaitLocked(pread);
    stat = (pread->m_grf & CRamRead::s_fFinished) ? pread->m_stat : FASTK_Pending;
    ReleaseObjectRef(pread);
    return stat;
}

int32_t CRamFileSys::WaitRead(CRamRead *pread, bool fWait)
{
    if (!pread)
        return FASTK_BadArgument;
    CStaticLockScope lock(&s_lockRamFileSys);
    if (pread->m_grf & CRamRead::s_fFinished)
        return pread->m_stat;
    if (!fWait)
        return FASTK_Pending;
    WaitLocked(pread);
    return (pread->m_grf & CRamRead::s_fFinished) ? pread->m_stat : FASTK_Pending;
}

int32_t CRamFileSys::CancelRead(CRamRead *pread, bool fWait)
{
    if (!pread)
        return FASTK_BadArgument;
    CStaticLockScope lock(&s_lockRamFileSys);
    if (pread->m_grf & CRamRead::s_fFinished)
        return pread->m_stat;
    pread->m_cRefInternal.fetch_add(1);
    if (pread->m_grf & CRamRead::s_fQueued)
        Finish(pread, FASTK_Cancelled);
    if (!(pread->m_grf & CRamRead::s_fFinished) && fWait)
        WaitLocked(pread);
    const int32_t stat = (pread->m_grf & CRamRead::s_fFinished) ? pread->m_stat : FASTK_Pending;
    ReleaseObjectRef(pread);
    return stat;
}

void CRamFileSys::SetReadUrgency(CRamRead *pread, int64_t usDeadline, int32_t priority)
{
    if (!pread)
        return;
    CStaticLockScope lock(&s_lockRamFileSys);
    pread->m_usDeadline = FaDeadline(usDeadline);
    pread->m_priority = priority;
    if (pread->m_grf & CRamRead::s_fQueued)
        Reposition(pread);
}
