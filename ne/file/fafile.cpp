#include "extern/qvapp/Src/qvevent.h"
#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"
#include "ne/file/dsar.h"
#include "ne/file/dstoragebackend.h"
#include "ne/file/faarchive.h"
#include "ne/file/faop.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The largest piece of a transfer one unit moves: the worker chooses again
// between pieces, so an urgent request can overtake a long read.
constexpr uint64_t kcbChunk = 1048576;
// The storage backend reads a file of its own in larger pieces.
constexpr uint64_t kcbChunkStorage = 16777216;
constexpr std::chrono::microseconds kusClosingPoll{100};

struct SErrnoStatus
{
    int err;
    int32_t status;
};

constexpr SErrnoStatus kaOpenErrors[] = {
    {ENOENT, FASTK_NotFound},         {EFAULT, FASTK_NotFound},      {ENOTDIR, FASTK_NotFound},
    {EISDIR, FASTK_NotFound},         {ENOSPC, FASTK_NotFound},      {ENAMETOOLONG, FASTK_NotFound},
    {EACCES, FASTK_AccessDenied},     {EROFS, FASTK_AccessDenied},   {EEXIST, FASTK_AlreadyExists},
    {EMFILE, FASTK_TooManyOpenFiles}, {ENFILE, FASTK_FileTableFull}, {EINVAL, FASTK_Unsupported},
};
constexpr SErrnoStatus kaFstatErrors[] = {
    {EBADF, FASTK_BadFile}, {EFAULT, FASTK_BadArgument}, {EOVERFLOW, FASTK_TooLarge}};
constexpr SErrnoStatus kaReadErrors[] = {{EISDIR, FASTK_AccessDenied}, {EINVAL, FASTK_BadOffset},
                                         {EBADF, FASTK_BadFile},       {EFAULT, FASTK_BadArgument},
                                         {EAGAIN, FASTK_Unsupported},  {EOPNOTSUPP, FASTK_Unsupported}};
constexpr SErrnoStatus kaWriteErrors[] = {{EINVAL, FASTK_BadOffset},   {EBADF, FASTK_BadFile},
                                          {EFAULT, FASTK_BadArgument}, {ENOSPC, FASTK_NoSpace},
                                          {EFBIG, FASTK_TooLarge},     {EAGAIN, FASTK_Unsupported}};

template <size_t N> int32_t StatusOfErrno(const SErrnoStatus (&aerr)[N], int err)
{
    for (const SErrnoStatus &entry : aerr) {
        if (entry.err == err)
            return entry.status;
    }
    return err == EIO ? FASTK_IoError : FASTK_Failed;
}

// Stores the object in the caller's slot with a handle reference, after the
// object already there has been released.
template <class T> void StoreHandle(T **pp, T *p)
{
    if (!pp)
        return;
    T *pold = *pp;
    *pp = nullptr;
    if (pold)
        ReleaseHandleLocked(pold);
    *pp = p;
    p->m_cRefHandle.fetch_add(1);
}

void JoinFile(CFaFile *pfile, CFaOp *pop)
{
    pop->m_cRefInternal.fetch_add(1);
    pop->m_pfile = pfile;
    pop->m_popNextInFile = nullptr;
    pop->m_popPrevInFile = pfile->m_popTail;
    (pfile->m_popTail ? pfile->m_popTail->m_popNextInFile : pfile->m_popHead) = pop;
    pfile->m_popTail = pop;
}

void LeaveFile(CFaFile *pfile, CFaOp *pop)
{
    (pop->m_popPrevInFile ? pop->m_popPrevInFile->m_popNextInFile : pfile->m_popHead) = pop->m_popNextInFile;
    (pop->m_popNextInFile ? pop->m_popNextInFile->m_popPrevInFile : pfile->m_popTail) = pop->m_popPrevInFile;
    pop->m_popNextInFile = pop->m_popPrevInFile = nullptr;
    pop->m_pfile = nullptr;
    ReleaseObjectRef(pop);
}

void NotifyFileOwner(CFaFile *pfile, int32_t status)
{
    if (pfile->m_kindOwner == kownerFaListing && pfile->m_popOwner)
        FaEnumFileChanged(pfile->m_popOwner, pfile);
    if (pfile->m_pfnComplete) {
        FaLeaveLock();
        pfile->m_pfnComplete(pfile, status, pfile->m_pvUser);
        FaEnterLock();
    }
}

void CloseStorageHandle(uint32_t handle)
{
    if (DStorageBackend *pbackend = handle ? PStorageBackend() : nullptr)
        pbackend->CloseFile(handle);
}

void CloseHandles(CFaFile *pfile)
{
    const int fd = pfile->m_fd;
    pfile->m_fd = -1;
    pfile->m_cb = -1;
    delete pfile->m_pdsar;
    pfile->m_pdsar = nullptr;
    if (fd >= 0) {
        FaLeaveLock();
        close(fd);
        FaEnterLock();
    }
    const uint32_t handle = pfile->m_handleStorage;
    pfile->m_handleStorage = 0;
    if (handle) {
        FaLeaveLock();
        CloseStorageHandle(handle);
        FaEnterLock();
    }
}

// One blocking read through the backend's queue: the bytes that arrived.
uint64_t ReadThroughStorage(uint32_t handle, uint8_t *pb, int64_t ib, uint64_t cb)
{
    DStorageQueue *pqueue = PFaStorageQueue();
    uint32_t cbRead = 0;
    if (!pqueue || pqueue->EnqueueRead(pb, handle, uint64_t(ib), cb, &cbRead, kdestStorageMemory) < 0)
        return 0;
    qv::QvEvent event(true);
    pqueue->EnqueueSignal(&event, nullptr, 0);
    pqueue->Submit();
    event.Wait();
    return cbRead;
}

void SetFileState(CFaFile *pfile, uint8_t state);

// Cancels every pending request of the file, from the head each time.
void CancelPending(CFaFile *pfile)
{
    for (;;) {
        CFaOp *pop = pfile->m_popHead;
        while (pop && (pop->m_status.load() != FASTK_Pending || pop->m_fCancel))
            pop = pop->m_popNextInFile;
        if (!pop)
            return;
        g_famgr.CancelLocked(pop, false);
    }
}

void AdvanceFile(CFaFile *pfile, bool fWait)
{
    if (pfile->m_cNest && !fWait)
        return;
    pfile->m_cRefInternal.fetch_add(1);
    ++pfile->m_cNest;
    for (;;) {
        const uint8_t state = pfile->m_state.load();
        switch (state) {
        case kstateFileOpening:
            if (fWait && pfile->m_popOpen)
                FaWaitOp(pfile->m_popOpen);
            break;
        case kstateFileOpen:
            if (pfile->m_fCloseRequested)
                pfile->m_state.store(kstateFileCloseRequested);
            break;
        case kstateFileCloseRequested:
            while (CFaOp *pop = pfile->m_popTail) {
                if (!fWait)
                    break;
                FaWaitOp(pop);
                if (pfile->m_state.load() != kstateFileCloseRequested)
                    break;
            }
            if (pfile->m_state.load() == kstateFileCloseRequested && !pfile->m_popTail) {
                pfile->m_state.store(kstateFileClosing);
                CloseHandles(pfile);
                if (pfile->m_state.load() == kstateFileClosing)
                    SetFileState(pfile, kstateFileClosed);
            }
            break;
        case kstateFileClosing:
            // Another call is closing the descriptor.
            while (pfile->m_state.load() == kstateFileClosing) {
                FaLeaveLock();
                std::this_thread::sleep_for(kusClosingPoll);
                FaEnterLock();
            }
            break;
        default:
            break;
        }
        if (pfile->m_state.load() == state)
            break;
    }
    --pfile->m_cNest;
    ReleaseObjectRef(pfile);
}

void CreateOpenOp(CFaFile *pfile)
{
    CFaOp *pop = FaNewOp(FAOPK_Open);
    if (!pop) {
        pfile->m_statOpen.store(FASTK_Failed);
        pfile->m_statError = FASTK_Failed;
        SetFileState(pfile, kstateFileFailed);
        return;
    }
    pop->m_cRefInternal.fetch_add(2); // until it finishes, and the file's hold
    pfile->m_popOpen = pop;
    pop->m_pfileOf = pfile;
    pop->m_iClass = pfile->m_iClass;
    pop->m_iQueue = pfile->m_iQueue;
    JoinFile(pfile, pop);
    pop->m_usDeadline = FaDeadline(pfile->m_usDeadline);
    pop->m_priority = pfile->m_priority;
    int64_t usEstimate = FaOpenTime(pfile->m_iClass);
    if (pfile->m_parchive) {
        if (pfile->m_parchive->m_state != kstateArchiveMounted) {
            FaCompleteOp(pop, FASTK_ArchiveNotMounted);
            return;
        }
        // Answered from the name table at once.
        pop->m_parchive = pfile->m_parchive;
        usEstimate = 0;
    }
    pop->m_usEstimate = usEstimate;
    FaPrepareUnit(&pop->m_aunit[0], pop, FAIOK_Open, usEstimate != 0);
    FaQueueUnit(&pop->m_aunit[0]);
}

void SetFileState(CFaFile *pfile, uint8_t state)
{
    if (pfile->m_state.load() == state)
        return;
    pfile->m_cRefInternal.fetch_add(1);
    pfile->m_state.store(state);
    switch (state) {
    case kstateFileOpening:
        CreateOpenOp(pfile);
        break;
    case kstateFileFailed:
        CancelPending(pfile);
        NotifyFileOwner(pfile, pfile->m_statOpen.load());
        SetFileState(pfile, kstateFileClosed);
        break;
    case kstateFileOpen:
        NotifyFileOwner(pfile, FASTK_Ok);
        break;
    case kstateFileClosing:
        CloseHandles(pfile);
        if (pfile->m_state.load() == kstateFileClosing)
            SetFileState(pfile, kstateFileClosed);
        break;
    case kstateFileClosed:
        if (CFaArchive *parchive = pfile->m_parchive) {
            pfile->m_parchive = nullptr;
            FaArchiveDropUser(parchive);
        }
        if (pfile->m_statOpen.load() == FASTK_Ok)
            NotifyFileOwner(pfile, FASTK_Ok);
        ReleaseObjectRef(pfile); // the reference held since creation
        break;
    default:
        break;
    }
    ReleaseObjectRef(pfile);
}

void RequestClose(CFaFile *pfile, bool fWait)
{
    pfile->m_fCloseRequested = 1;
    AdvanceFile(pfile, fWait);
}

void CloseFileLocked(CFaFile *pfile, bool fWait)
{
    if (!pfile->m_fChildrenCancelled) {
        pfile->m_fChildrenCancelled = 1;
        CancelPending(pfile);
    }
    RequestClose(pfile, fWait);
}

void FileChildDone(CFaFile *pfile, CFaOp *pop)
{
    const int32_t status = pop->m_status.load();
    LeaveFile(pfile, pop);
    if (pop->m_kind == FAOPK_Open) {
        pfile->m_statOpen.store(status);
        if (pfile->m_popOpen == pop) {
            pfile->m_popOpen = nullptr;
            ReleaseObjectRef(pop);
        }
        if (status == FASTK_Ok) {
            pfile->m_fd = pop->m_fd;
            pop->m_fd = -1;
            pfile->m_pdsar = pop->m_pdsar;
            pop->m_pdsar = nullptr;
            pfile->m_handleStorage = pop->m_handleStorage;
            pop->m_handleStorage = 0;
            pfile->m_stat = pop->m_stat;
            pfile->m_cb = pop->m_stat.cb;
            pfile->m_ibBase = pop->m_ibBase;
            SetFileState(pfile, kstateFileOpen);
        } else {
            if (pfile->m_statError == FASTK_Ok)
                pfile->m_statError = status;
            SetFileState(pfile, kstateFileFailed);
        }
        AdvanceFile(pfile, false);
        return;
    }
    if (status != FASTK_Ok && status != FASTK_Cancelled && pfile->m_statError == FASTK_Ok) {
        pfile->m_statError = status;
        CloseFileLocked(pfile, false);
    }
    if (pfile->m_state.load() == kstateFileCloseRequested)
        AdvanceFile(pfile, false);
}

int32_t OpenFlags(int32_t mode)
{
    int flags = O_CLOEXEC;
    switch (mode & (kgrfFaOpenWriteOnly | kgrfFaOpenReadWrite)) {
    case kgrfFaOpenWriteOnly:
        flags |= O_WRONLY;
        break;
    case kgrfFaOpenReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (mode & kgrfFaOpenAppend)
        flags |= O_APPEND;
    if (mode & kgrfFaOpenCreate)
        flags |= O_CREAT;
    if (mode & kgrfFaOpenTruncate)
        flags |= O_TRUNC;
    if (mode & kgrfFaOpenExclusive)
        flags |= O_EXCL;
    return flags;
}

mode_t PermissionBits(uint16_t perm)
{
    mode_t bits = 0;
    if (perm & kgrfFaPermRead)
        bits |= S_IRUSR | S_IRGRP | S_IROTH;
    if (perm & kgrfFaPermWrite)
        bits |= S_IWUSR | S_IWGRP | S_IWOTH;
    return bits;
}

} // namespace

CFaOp *FaNewOp(uint8_t kind)
{
    void *pv = g_famgr.m_shbOps.PvAlloc();
    if (!pv)
        return nullptr;
    auto *pop = new (pv) CFaOp;
    pop->m_kind = kind;
    pop->m_serial = FaTakeSerial();
    return pop;
}

void FaStoreOpHandle(CFaOp **ppop, CFaOp *pop)
{
    StoreHandle(ppop, pop);
}

void FaCopyOptions(CFaOp *pop, const SFaOptions *popt, int32_t priorityDefault)
{
    if (popt) {
        pop->m_pfnComplete = popt->pfnComplete;
        pop->m_pvUser = popt->pvUser;
    }
    pop->m_usDeadline = FaDeadline(popt ? popt->usDeadline : -1);
    const int32_t priority = popt ? popt->priority : -1;
    pop->m_priority = priority == -1 ? priorityDefault : priority;
}

// The archive of a path below the archive root, or none for a loose file.
int32_t FaResolvePath(const char *pszPath, CFaArchive **pparchive, int8_t *piClass, int8_t *piQueue)
{
    *pparchive = nullptr;
    *piClass = -1;
    *piQueue = -1;
    if (!pszPath)
        return FASTK_NotFound;
    if (const char *pszBelow = CArchiveMgr::PszBelowRoot(kiArchiveRoot, pszPath)) {
        const SFaFileInArchive *pfia = PFaFindArchiveFile(pszBelow);
        if (!pfia)
            return FASTK_NotFound;
        *pparchive = pfia->parchive;
    }
    *piClass = kiFaClassDisk;
    *piQueue = 0;
    return FASTK_Ok;
}

int32_t FaWaitOp(CFaOp *pop)
{
    pop->m_cRefInternal.fetch_add(1);
    if (pop->m_kind == FAOPK_EnumDir) {
        while (pop->m_status.load() == FASTK_Pending)
            FaEnumAdvance(pop, true);
    } else if (pop->m_kind == FAOPK_Read || pop->m_kind == FAOPK_Write) {
        while (pop->m_status.load() == FASTK_Pending && (pop->m_iunitNext >= 0 || pop->m_iunitCur >= 0))
            FaWaitUnit(&pop->m_aunit[pop->m_iunitNext >= 0 ? pop->m_iunitNext : pop->m_iunitCur]);
    } else if (pop->m_status.load() == FASTK_Pending) {
        FaWaitUnit(&pop->m_aunit[0]);
    }
    // A waiting caller returns once the callback is done with its user value.
    if (pop->m_status.load() != FASTK_Pending)
        FaWaitFinished(pop);
    const int32_t status = pop->m_status.load();
    ReleaseObjectRef(pop);
    return status;
}

void ReleaseHandleLocked(CFaObject *pobj)
{
    if (pobj->m_cRefHandle.fetch_sub(1) == 1) {
        if (pobj->m_cRefInternal.load() == 0) {
            pobj->Recycle();
        } else {
            SFaLockFrame frame = {pobj->m_plockOwner, true};
            pobj->Abandon(&frame);
        }
    }
}

void CFaOp::Recycle()
{
    if (m_pszPath)
        g_famgr.m_shbPaths.Free(m_pszPath);
    if (m_fd >= 0)
        close(m_fd);
    delete m_pdsar;
    CloseStorageHandle(m_handleStorage); // an open that was never taken
    this->~CFaOp();
    g_famgr.m_shbOps.Free(this);
}

void CFaFile::Recycle()
{
    if (m_pszPath)
        g_famgr.m_shbPaths.Free(m_pszPath);
    this->~CFaFile();
    g_famgr.m_shbOps.Free(this);
}

void CFaFile::Abandon(SFaLockFrame *pframe)
{
    (void)pframe;
    if (m_state.load() < kstateFileClosed)
        RequestClose(this, false);
}

int32_t FaExecuteOpen(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    CFaFile *pfile = pop->m_pfileOf;
    if (pop->m_parchive) {
        if (pfile->m_mode & (kgrfFaOpenWriteOnly | kgrfFaOpenReadWrite))
            return FASTK_Unsupported;
        // Archives hold no folders to list.
        if (pfile->m_kindOwner == kownerFaListing)
            return FASTK_NotFound;
        const char *pszBelow = CArchiveMgr::PszBelowRoot(kiArchiveRoot, pfile->m_pszPath);
        const SFaFileInArchive *pfia = pszBelow ? PFaFindArchiveFile(pszBelow) : nullptr;
        if (!pfia || pfia->parchive != pop->m_parchive)
            return FASTK_NotFound;
        pop->m_ibBase = int64_t(pfia->ib);
        pop->m_stat = pop->m_parchive->m_stat;
        pop->m_stat.cb = int64_t(pfia->cb);
        return FASTK_Ok;
    }
    if (pfile->m_kindOwner == kownerFaListing)
        return FaExecuteListing(pfile);
    char szHost[kcchFaPath];
    if (!FaPlatformPath(pfile->m_pszPath, szHost, sizeof(szHost)))
        return FASTK_NotFound;
    const int flags = OpenFlags(pfile->m_mode);
    const mode_t perm = PermissionBits(pfile->m_perm);
    const bool fStorage = pfile->m_mode == 0 && PFaStorageQueue();
    FaLeaveLock();
    if (fStorage) {
        // Read-only files are read through the storage backend when it takes them; it knows
        // their size (a container's logical one) but keeps no times.
        DStorageBackend *pbackend = PStorageBackend();
        if (const uint32_t handle = pbackend->OpenFile(szHost)) {
            SFaStat stat = {};
            stat.cb = pbackend->FileSize(handle);
            stat.tModify = 1;
            FaEnterLock();
            pop->m_handleStorage = handle;
            pop->m_stat = stat;
            return FASTK_Ok;
        }
    }
    int32_t result = FASTK_Ok;
    const int fd = open(szHost, flags, perm);
    SFaStat stat = {};
    if (fd < 0) {
        result = StatusOfErrno(kaOpenErrors, errno);
    } else if (!FFaStatOfFd(fd, &stat)) {
        result = StatusOfErrno(kaFstatErrors, errno);
        close(fd);
    }
    // A file opened for reading may be a container: its size and bytes are
    // the logical ones. A container whose index does not check out is read
    // as the plain file it is on disk.
    CDsarIndex *pdsar = nullptr;
    if (result == FASTK_Ok && pfile->m_mode == 0 && (stat.mode & kgrfFaModeFile) &&
        DsarReadIndex(fd, uint64_t(stat.cb), &pdsar) == DSARK_Loaded)
        stat.cb = int64_t(pdsar->m_cbLogical);
    FaEnterLock();
    if (result == FASTK_Ok) {
        pop->m_fd = fd;
        pop->m_stat = stat;
        pop->m_pdsar = pdsar;
    }
    return result;
}

int32_t FaExecuteTransfer(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    CFaFile *pfile = pop->m_pfileOf;
    const int8_t iunit = int8_t(punit - pop->m_aunit);
    pop->m_iunitCur = iunit;
    pop->m_iunitNext = -1;
    const bool fRead = punit->iok == FAIOK_Read;
    const bool fShortOk = (pop->m_grf & kgrfFaTransferShortOk) != 0;
    punit->cbDone = 0;
    if (punit->cb == 0)
        return FASTK_Ok;
    if (fRead) {
        const int64_t ibEnd = pfile->m_cb;
        if (punit->ib >= ibEnd)
            return fShortOk ? FASTK_Ok : FASTK_EndOfFile;
        if (punit->cb > uint64_t(ibEnd - punit->ib)) {
            if (!fShortOk)
                return FASTK_ShortTransfer;
            punit->cb = uint64_t(ibEnd - punit->ib);
        }
    } else if (pfile->m_parchive) {
        return FASTK_Unsupported;
    }
    // A file inside an archive has no handle of its own, so its pieces stay small.
    const uint32_t handle = pfile->m_parchive ? 0 : pfile->m_handleStorage;
    const uint64_t cbChunk = handle ? kcbChunkStorage : kcbChunk;
    if (punit->cb > cbChunk) {
        CFaIoUnit *punitRest = &pop->m_aunit[1 - iunit];
        punitRest->pb = punit->pb + cbChunk;
        punitRest->cb = punit->cb - cbChunk;
        punitRest->ib = punit->ib + int64_t(cbChunk);
        punitRest->cbDone = 0;
        FaPrepareUnit(punitRest, pop, punit->iok, true);
        pop->m_iunitNext = int8_t(1 - iunit);
        FaQueueNextUnit(punitRest);
        pop->m_fPreferred = 1;
        pop->m_usEstimate =
            fRead ? FaReadTime(pop->m_iClass, punitRest->cb) : FaWriteTime(pop->m_iClass, punitRest->cb);
        punit->cb = cbChunk;
    }
    const CFaArchive *parchive = pfile->m_parchive;
    const int fd = parchive ? parchive->m_fd : pfile->m_fd;
    const CDsarIndex *pdsar = parchive ? parchive->m_pdsar : pfile->m_pdsar;
    const int64_t ibAt = (parchive ? pfile->m_ibBase : 0) + punit->ib;
    uint8_t *pb = punit->pb;
    const uint64_t cb = punit->cb;
    FaLeaveLock();
    uint64_t cbDone = 0;
    int32_t result = FASTK_Ok;
    if (handle && fRead) {
        // The length lies within the file, so anything less than all of it means the data did
        // not arrive; what did is not handed on as if it were the file's.
        cbDone = ReadThroughStorage(handle, pb, ibAt, cb);
        if (cbDone < cb) {
            cbDone = 0;
            result = FASTK_IoError;
        }
    } else if (pdsar) {
        result = DsarRead(fd, pdsar, uint64_t(ibAt), pb, cb);
        cbDone = result == FASTK_Ok ? cb : 0;
    }
    while (!pdsar && !(handle && fRead) && cbDone < cb) {
        const ssize_t cbMoved = fRead ? pread(fd, pb + cbDone, cb - cbDone, off_t(ibAt + int64_t(cbDone)))
                                      : pwrite(fd, pb + cbDone, cb - cbDone, off_t(ibAt + int64_t(cbDone)));
        if (cbMoved < 0 && errno == EINTR)
            continue;
        if (cbMoved < 0) {
            result = fRead ? StatusOfErrno(kaReadErrors, errno) : StatusOfErrno(kaWriteErrors, errno);
            break;
        }
        if (cbMoved == 0)
            break;
        cbDone += uint64_t(cbMoved);
    }
    FaEnterLock();
    punit->cbDone = int64_t(cbDone);
    if (result == FASTK_Ok && cbDone < cb) {
        if (!fShortOk)
            return FASTK_ShortTransfer;
        if (pop->m_iunitNext >= 0)
            pop->m_aunit[pop->m_iunitNext].cb = 0;
    }
    return result;
}

void FaTransferUnitDone(CFaIoUnit *punit, int32_t result)
{
    CFaOp *pop = punit->pop;
    const int8_t iunit = int8_t(punit - pop->m_aunit);
    if (iunit == pop->m_iunitCur) {
        pop->m_iunitCur = -1;
        if (result == FASTK_Ok) {
            pop->m_cbDone += punit->cbDone;
            CFaFile *pfile = pop->m_pfileOf;
            if (pop->m_kind == FAOPK_Write && punit->ib + punit->cbDone > pfile->m_cb && pfile->m_cb >= 0)
                pfile->m_cb = punit->ib + punit->cbDone;
        } else {
            if (pop->m_statFirst == FASTK_Ok)
                pop->m_statFirst = result;
            if (pop->m_iunitNext >= 0) {
                // Its report completes the request.
                FaCancelUnit(&pop->m_aunit[pop->m_iunitNext]);
                return;
            }
        }
        if (pop->m_iunitNext < 0)
            FaCompleteOp(pop, pop->m_statFirst);
    } else {
        // The queued unit, cancelled (or refused) before it ran.
        pop->m_iunitNext = -1;
        if (pop->m_statFirst == FASTK_Ok)
            pop->m_statFirst = result;
        if (pop->m_iunitCur < 0)
            FaCompleteOp(pop, pop->m_statFirst);
    }
}

void FaCompleteOp(CFaOp *pop, int32_t status)
{
    if (pop->m_status.load() != FASTK_Pending)
        return;
    pop->m_status.store(status);
    pop->m_cRefInternal.fetch_add(1);
    if (CFaFile *pfile = pop->m_pfile)
        FileChildDone(pfile, pop);
    if (pop->m_pfnComplete) {
        FaLeaveLock();
        pop->m_pfnComplete(pop, status, pop->m_pvUser);
        FaEnterLock();
    }
    if (pop->m_kind == FAOPK_ListDir && pop->m_popEnum)
        FaEnumListDone(pop->m_popEnum, pop, status);
    FaWakeFinished(pop);
    ReleaseObjectRef(pop);
    ReleaseObjectRef(pop); // the reference held since creation
}

void FaJoinFile(CFaFile *pfile, CFaOp *pop)
{
    JoinFile(pfile, pop);
}

void FaRequestClose(CFaFile *pfile, bool fWait)
{
    RequestClose(pfile, fWait);
}

void FaAdvanceFile(CFaFile *pfile, bool fWait)
{
    AdvanceFile(pfile, fWait);
}

int32_t CFaMgr::OpenFile(CFaFile **ppfile, bool fWait, const char *pszPath, int32_t mode, uint16_t perm,
                         int64_t usDeadline, int32_t priority, PFNFAFILECOMPLETE pfnComplete, void *pvUser)
{
    if (!ppfile)
        return FASTK_BadArgument;
    CStaticLockScope lock(PFaLock());
    return FaOpenFileLocked(ppfile, fWait, pszPath, mode, perm, usDeadline, priority, pfnComplete, pvUser,
                            kownerFaNone, nullptr);
}

int32_t FaOpenFileLocked(CFaFile **ppfile, bool fWait, const char *pszPath, int32_t mode, uint16_t perm,
                         int64_t usDeadline, int32_t priority, PFNFAFILECOMPLETE pfnComplete, void *pvUser,
                         int8_t kindOwner, CFaOp *popOwner)
{
    void *pv = g_famgr.m_shbOps.PvAlloc();
    char *pszBuffer = static_cast<char *>(g_famgr.m_shbPaths.PvAlloc());
    if (!pv || !pszBuffer) {
        if (pv)
            g_famgr.m_shbOps.Free(pv);
        if (pszBuffer)
            g_famgr.m_shbPaths.Free(pszBuffer);
        return FASTK_Failed;
    }
    auto *pfile = new (pv) CFaFile;
    pfile->m_pszPath = pszBuffer;
    pszBuffer[0] = 0;
    StoreHandle(ppfile, pfile);
    pfile->m_cRefInternal.fetch_add(1); // until closed
    pfile->m_kindOwner = kindOwner;
    pfile->m_popOwner = popOwner;
    pfile->m_mode = mode;
    pfile->m_perm = perm;
    pfile->m_usDeadline = usDeadline;
    pfile->m_pfnComplete = pfnComplete;
    pfile->m_pvUser = pvUser;
    pfile->m_priority = priority == -1 ? kFaPriorityDefault : priority;
    pfile->m_serial = FaTakeSerial();
    pfile->m_state.store(kstateFileClosed); // so that entering a state below acts
    // A path that does not fit is refused, never cut.
    int32_t status = FASTK_NotFound;
    if (pszPath && strlen(pszPath) < size_t(kcchFaPath)) {
        strcpy(pszBuffer, pszPath);
        CFaArchive *parchive = nullptr;
        status = FaResolvePath(pszBuffer, &parchive, &pfile->m_iClass, &pfile->m_iQueue);
        if (status == FASTK_Ok && parchive) {
            pfile->m_parchive = parchive;
            FaArchiveAddUser(parchive);
        }
    }
    pfile->m_cRefInternal.fetch_add(1);
    if (status != FASTK_Ok) {
        pfile->m_statOpen.store(status);
        pfile->m_statError = status;
        SetFileState(pfile, kstateFileFailed);
    } else {
        SetFileState(pfile, kstateFileOpening);
        if (fWait)
            AdvanceFile(pfile, true);
    }
    const int32_t statusOpen = pfile->m_statOpen.load();
    ReleaseObjectRef(pfile);
    return statusOpen;
}

int32_t CFaMgr::FileStatus(CFaFile *pfile, bool fWait)
{
    if (!pfile)
        return FASTK_BadFile;
    CStaticLockScope lock(PFaLock());
    if (fWait && pfile->m_state.load() == kstateFileOpening)
        AdvanceFile(pfile, true);
    return pfile->m_statOpen.load();
}

bool CFaMgr::CloseFile(CFaFile *pfile, bool fWait)
{
    if (!pfile)
        return false;
    CStaticLockScope lock(PFaLock());
    if (pfile->m_state.load() == kstateFileClosed)
        return false;
    RequestClose(pfile, fWait);
    return pfile->m_state.load() < kstateFileClosed;
}

bool CFaMgr::FCancelFile(CFaFile *pfile, bool fWait)
{
    if (!pfile)
        return false;
    CStaticLockScope lock(PFaLock());
    if (pfile->m_state.load() == kstateFileClosed)
        return false;
    CloseFileLocked(pfile, fWait);
    return pfile->m_state.load() < kstateFileClosed;
}

int64_t CFaMgr::FileSize(CFaFile *pfile)
{
    if (!pfile)
        return -1;
    CStaticLockScope lock(PFaLock());
    return pfile->m_cb;
}

int64_t CFaMgr::FilePos(CFaFile *pfile)
{
    if (!pfile)
        return -1;
    CStaticLockScope lock(PFaLock());
    return pfile->m_ibPos;
}

int64_t CFaMgr::Seek(CFaFile *pfile, int64_t ib, int whence)
{
    if (!pfile)
        return -1;
    CStaticLockScope lock(PFaLock());
    int64_t ibNew;
    switch (whence) {
    case 0:
        ibNew = ib;
        break;
    case 1:
        ibNew = pfile->m_ibPos + ib;
        break;
    case 2:
        if (pfile->m_cb < 0)
            return -1;
        ibNew = pfile->m_cb + ib;
        break;
    default:
        ibNew = -1;
        break;
    }
    pfile->m_ibPos = ibNew < 0 ? 0 : ibNew;
    return pfile->m_ibPos;
}

int64_t CFaMgr::FileTime(CFaFile *pfile)
{
    if (!pfile)
        return 0;
    CStaticLockScope lock(PFaLock());
    return pfile->m_stat.tModify;
}

void CFaMgr::SetFileDeadline(CFaFile *pfile, int64_t usDeadline, int32_t priority)
{
    if (!pfile)
        return;
    CStaticLockScope lock(PFaLock());
    if (pfile->m_state.load() == kstateFileOpening && pfile->m_popOpen)
        SetDeadlineLocked(pfile->m_popOpen, usDeadline, priority);
}

int64_t CFaMgr::ReadTime(CFaFile *pfile, uint64_t cb)
{
    return pfile ? FaReadTime(pfile->m_iClass, cb) : -1;
}

int64_t CFaMgr::WriteTime(CFaFile *pfile, uint64_t cb)
{
    return pfile ? FaWriteTime(pfile->m_iClass, cb) : -1;
}

int32_t CFaMgr::StartTransfer(CFaOp **ppop, CFaFile *pfile, bool fWait, uint8_t kind, uint64_t cb,
                              uint8_t *pb, const SFaOptions *popt, uint8_t grf, int64_t ib)
{
    CStaticLockScope lock(PFaLock());
    CFaOp *pop = FaNewOp(kind);
    if (!pop)
        return FASTK_Failed;
    StoreHandle(ppop, pop);
    pop->m_cRefInternal.fetch_add(2); // until it finishes, and this call's hold
    pop->m_grf = grf;
    pop->m_fPreferred = (grf & kgrfFaTransferPreferred) ? 1 : 0;
    pop->m_pfileOf = pfile;
    FaCopyOptions(pop, popt, pfile ? pfile->m_priority : kFaPriorityDefault);
    const int64_t usEstimate = kind == FAOPK_Read ? FaReadTime(pfile ? pfile->m_iClass : -1, cb)
                                                  : FaWriteTime(pfile ? pfile->m_iClass : -1, cb);
    if (!pfile || pfile->m_statError != FASTK_Ok) {
        FaCompleteOp(pop, FASTK_BadFile);
    } else if (pfile->m_fCloseRequested || pfile->m_state.load() >= kstateFileCloseRequested) {
        FaCompleteOp(pop, FASTK_FileClosing);
    } else {
        pop->m_iClass = pfile->m_iClass;
        pop->m_iQueue = pfile->m_iQueue;
        JoinFile(pfile, pop);
        if (!pb && cb)
            FaCompleteOp(pop, FASTK_BadArgument);
        else if (usEstimate < 0)
            FaCompleteOp(pop, FASTK_Unsupported);
        else if (pfile->m_parchive && pfile->m_parchive->m_state != kstateArchiveMounted)
            FaCompleteOp(pop, FASTK_ArchiveNotMounted);
        else {
            pop->m_parchive = pfile->m_parchive;
            if (ib < 0)
                ib = pfile->m_ibPos;
            pop->m_ibStart = ib;
            pfile->m_ibPos = ib + int64_t(cb);
            pop->m_usEstimate = usEstimate;
            CFaIoUnit *punit = &pop->m_aunit[0];
            punit->pb = pb;
            punit->cb = cb;
            punit->ib = ib;
            punit->cbDone = 0;
            FaPrepareUnit(punit, pop, kind == FAOPK_Read ? FAIOK_Read : FAIOK_Write, true);
            pop->m_iunitNext = 0;
            FaQueueUnit(punit);
            if (fWait)
                FaWaitOp(pop);
        }
    }
    const int32_t status = pop->m_status.load();
    ReleaseObjectRef(pop);
    return status;
}

int32_t CFaMgr::Read(CFaOp **ppop, CFaFile *pfile, bool fWait, uint64_t cb, void *pv, const SFaOptions *popt,
                     uint8_t grf, int64_t ib)
{
    return StartTransfer(ppop, pfile, fWait, FAOPK_Read, cb, static_cast<uint8_t *>(pv), popt, grf, ib);
}

int32_t CFaMgr::Write(CFaOp **ppop, CFaFile *pfile, bool fWait, uint64_t cb, const void *pv,
                      const SFaOptions *popt, uint8_t grf, int64_t ib)
{
    // The buffer is only read.
    return StartTransfer(ppop, pfile, fWait, FAOPK_Write, cb, static_cast<uint8_t *>(const_cast<void *>(pv)),
                         popt, grf, ib);
}

int64_t CFaMgr::BytesDone(CFaOp *pop)
{
    if (!pop)
        return 0;
    CStaticLockScope lock(PFaLock());
    return (pop->m_kind == FAOPK_Read || pop->m_kind == FAOPK_Write) ? pop->m_cbDone : 0;
}

int32_t CFaMgr::OpStatus(CFaOp *pop, bool fWait)
{
    if (!pop)
        return FASTK_BadArgument;
    CStaticLockScope lock(PFaLock());
    return fWait ? FaWaitOp(pop) : pop->m_status.load();
}

int32_t CFaMgr::CancelLocked(CFaOp *pop, bool fWait)
{
    if (pop->m_status.load() != FASTK_Pending)
        return pop->m_status.load();
    if (!pop->m_fCancel) {
        pop->m_fCancel = 1;
        pop->m_cRefInternal.fetch_add(1);
        if (pop->m_kind == FAOPK_Read || pop->m_kind == FAOPK_Write) {
            if (pop->m_iunitNext >= 0)
                FaCancelUnit(&pop->m_aunit[pop->m_iunitNext]);
        } else if (pop->m_kind == FAOPK_EnumDir) {
            // A listing stops its list request, or its folder file while that opens.
            if (pop->m_popList)
                CancelLocked(pop->m_popList, false);
            else if (pop->m_pfileDir)
                CloseFileLocked(pop->m_pfileDir, false);
        } else if (pop->m_kind != FAOPK_ListDir) {
            FaCancelUnit(&pop->m_aunit[0]);
        }
        ReleaseObjectRef(pop);
    }
    return fWait ? FaWaitOp(pop) : pop->m_status.load();
}

int32_t CFaMgr::Cancel(CFaOp *pop, bool fWait)
{
    if (!pop)
        return FASTK_BadArgument;
    CStaticLockScope lock(PFaLock());
    return CancelLocked(pop, fWait);
}

void CFaMgr::SetDeadlineLocked(CFaOp *pop, int64_t usDeadline, int32_t priority)
{
    if (pop->m_status.load() != FASTK_Pending)
        return;
    // The scheduler reads the new values at its next choice.
    pop->m_usDeadline = FaDeadline(usDeadline);
    pop->m_priority = priority;
}

void CFaMgr::SetDeadline(CFaOp *pop, int64_t usDeadline, int32_t priority)
{
    if (!pop)
        return;
    CStaticLockScope lock(PFaLock());
    SetDeadlineLocked(pop, usDeadline, priority);
}

void CFaMgr::SetPriority(CFaOp *pop, int32_t priority)
{
    if (!pop)
        return;
    CStaticLockScope lock(PFaLock());
    if (pop->m_status.load() == FASTK_Pending)
        pop->m_priority = priority;
}
