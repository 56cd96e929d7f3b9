#pragma once

#include "ne/core/staticlock.h"
#include "ne/file/famgr.h"
#include "ne/file/fapath.h"

#include <atomic>
#include <cstdint>

// The request records of the file access manager, their queued units and the
// open file record. Internal to the file layer; everything here is guarded by
// the manager's global lock unless a field says otherwise.

class CDsarIndex;
class CFaFile;
class DStorageQueue;

// Request kinds.
enum faopk : uint8_t
{
    FAOPK_MakeDir = 1,
    FAOPK_Exists = 3,
    FAOPK_EnumDir = 4,
    FAOPK_Open = 5,
    FAOPK_Read = 6,
    FAOPK_ListDir = 7,
    FAOPK_Stat = 9,
    FAOPK_Write = 10,
};

// Unit types: what executing a queued unit does.
enum faiok : int8_t
{
    FAIOK_MakeDir = 0,
    FAIOK_Exists = 2,
    FAIOK_Stat = 3,
    FAIOK_Open = 4,
    FAIOK_Read = 5,
    FAIOK_ListDir = 6,
    FAIOK_Write = 8,
};

// The device class of loose files and of the archives on disk.
constexpr int8_t kiFaClassDisk = 2;

constexpr uint8_t kstateUnitIdle = 0;
constexpr uint8_t kstateUnitPrepared = 1;
constexpr uint8_t kstateUnitQueued = 2;
constexpr uint8_t kstateUnitExecuting = 3;
constexpr uint8_t kstateUnitDone = 4;

// Transfer flags of CFaMgr::Read and CFaMgr::Write.
constexpr uint8_t kgrfFaTransferPreferred = 0x1;
constexpr uint8_t kgrfFaTransferShortOk = 0x2;

// One queued piece of work, embedded in its request. State and serial are
// read by waiters without the global lock, so they are atomic.
struct CFaIoUnit
{
    CFaIoUnit *punitNext;
    CFaIoUnit *punitPrev;
    CFaOp *pop;
    std::atomic<int32_t> serial;
    int8_t iok;
    std::atomic<uint8_t> state;
    uint8_t fNeedsWorker;
    uint8_t fWaited;
    uint8_t *pb;    // a transfer's buffer
    uint64_t cb;    // its length
    int64_t ib;     // its offset in the file
    int64_t cbDone; // bytes moved
};

// The common request record; a read or write uses both units, every other
// kind the first.
class CFaOp final : public CFaObject
{
public:
    void Recycle() override;

    CFaArchive *m_parchive = nullptr;
    CFaOp *m_popNextInQueue = nullptr;
    CFaOp *m_popPrevInQueue = nullptr;
    CFaFile *m_pfile = nullptr; // set while on the file's pending list
    CFaOp *m_popNextInFile = nullptr;
    CFaOp *m_popPrevInFile = nullptr;
    CFaIoUnit *m_punitHead = nullptr;
    CFaIoUnit *m_punitTail = nullptr;
    int64_t m_usEstimate = -1;
    PFNFACOMPLETE m_pfnComplete = nullptr;
    void *m_pvUser = nullptr;
    int64_t m_usDeadline = -1;
    int32_t m_priority = -1;
    int32_t m_serial = 0;
    std::atomic<int32_t> m_status{FASTK_Pending};
    uint8_t m_kind = 0;
    int8_t m_iQueue = -1;
    int8_t m_iClass = -1;
    uint8_t m_fPreferred = 0;
    uint8_t m_fCancel = 0;
    std::atomic<uint8_t> m_fFinished{0}; // the callback has run; waiters may return
    uint8_t m_fWaitedFinish = 0;
    uint8_t m_grf = 0;       // transfer flags
    int8_t m_iunitNext = -1; // transfer: the queued unit
    int8_t m_iunitCur = -1;  // transfer: the executing unit
    CFaIoUnit m_aunit[2] = {};
    CFaFile *m_pfileOf = nullptr; // the file a transfer or open works on
    int64_t m_cbDone = 0;
    int64_t m_ibStart = 0;
    int32_t m_statFirst = FASTK_Ok;
    // Results of an open.
    int32_t m_fd = -1;
    int64_t m_ibBase = 0;
    SFaStat m_stat = {};
    CDsarIndex *m_pdsar = nullptr; // a container's index, handed to the file
    uint32_t m_handleStorage = 0;  // the storage backend's handle, handed to the file; 0 none
    // Status, existence and folder requests.
    char *m_pszPath = nullptr;          // from CFaMgr::m_shbPaths
    void *m_pvOut = nullptr;            // status: the SFaStat; existence: the bool
    PFNFADIRENTRY m_pfnEntry = nullptr; // listing: called once per entry
    void *m_pvEntryUser = nullptr;
    uint16_t m_modeDir = 0;  // making a folder: kept, never used as permission bits
    uint8_t m_fWhichDir = 0; // existence: 1 a folder, 0 anything else
    // A listing: its state, its folder file (a handle reference) and the list request on it;
    // the list request points back at its listing. Its final status is m_statFirst.
    int8_t m_stateEnum = -1; // kstateEnum*
    uint8_t m_cNestEnum = 0;
    CFaFile *m_pfileDir = nullptr;
    CFaOp *m_popList = nullptr;
    CFaOp *m_popEnum = nullptr;
};

// A listing's states: the folder file opening (which lists it), the list request, closing it.
constexpr int8_t kstateEnumOpening = 0;
constexpr int8_t kstateEnumListing = 1;
constexpr int8_t kstateEnumClosing = 2;
constexpr int8_t kstateEnumDone = 3;

// Who opened a file for its own ends.
constexpr int8_t kownerFaNone = -1;
constexpr int8_t kownerFaListing = 2; // a listing: the open lists the folder instead

constexpr uint8_t kstateFileOpening = 0;
constexpr uint8_t kstateFileFailed = 1;
constexpr uint8_t kstateFileOpen = 2;
constexpr uint8_t kstateFileCloseRequested = 3;
constexpr uint8_t kstateFileClosing = 4;
constexpr uint8_t kstateFileClosed = 5;

// An open file: a loose file with its own descriptor, or a byte range of a
// mounted archive's file.
class CFaFile final : public CFaObject
{
public:
    void Recycle() override;
    // Requests the close once the last handle has gone.
    void Abandon(SFaLockFrame *pframe) override;

    CFaArchive *m_parchive = nullptr;
    CFaOp *m_popHead = nullptr; // pending requests, in the order they were made
    CFaOp *m_popTail = nullptr;
    int32_t m_serial = 0;
    PFNFAFILECOMPLETE m_pfnComplete = nullptr;
    void *m_pvUser = nullptr;
    char *m_pszPath = nullptr; // from CFaMgr::m_shbPaths
    int64_t m_usDeadline = -1;
    CFaOp *m_popOpen = nullptr;
    int64_t m_ibPos = 0;
    int64_t m_cb = -1;
    int64_t m_ibBase = 0;
    SFaStat m_stat = {};
    int32_t m_statError = FASTK_Ok;
    std::atomic<int32_t> m_statOpen{FASTK_Pending};
    int32_t m_fd = -1;
    CDsarIndex *m_pdsar = nullptr; // set when the file is a container
    uint32_t m_handleStorage = 0;  // a loose read-only file read through the storage backend; 0 none
    int32_t m_mode = 0;
    uint16_t m_perm = 0x100;
    int32_t m_priority = kFaPriorityDefault;
    std::atomic<uint8_t> m_state{kstateFileOpening};
    int8_t m_iClass = -1;
    int8_t m_iQueue = -1;
    uint8_t m_cNest = 0;
    uint8_t m_fCloseRequested = 0;
    uint8_t m_fChildrenCancelled = 0;
    int8_t m_kindOwner = kownerFaNone;
    CFaOp *m_popOwner = nullptr; // the request that opened the file for its own ends
};

// The queue, its worker and the device classes (faqueue.cpp). All under the
// global lock, held once by the calling thread.
void FaPrepareUnit(CFaIoUnit *punit, CFaOp *pop, int8_t iok, bool fNeedsWorker);
void FaQueueUnit(CFaIoUnit *punit);
void FaQueueNextUnit(CFaIoUnit *punit);
void FaCancelUnit(CFaIoUnit *punit);
void FaWaitUnit(CFaIoUnit *punit);
// Blocks until the finished request's callback has run; wakes such waiters.
void FaWaitFinished(CFaOp *pop);
void FaWakeFinished(CFaOp *pop);
int64_t FaReadTime(int iClass, uint64_t cb);
int64_t FaWriteTime(int iClass, uint64_t cb);
int64_t FaOpenTime(int iClass);
int64_t FaStatTime(int iClass);
int64_t FaMakeDirTime(int iClass);
int64_t FaListDirTime(int iClass);
int64_t FaLatency(int iClass);
int32_t FaTakeSerial();
// Starts queue 0 and its worker, once. Until then units run on the caller.
void FaStartQueue();
// Stops and joins the worker; pending units stay queued.
void FaStopQueue();
// The "Default" queue of the storage backend the manager started; null when there is none (the
// manager not started, stopped, or another backend installed).
DStorageQueue *PFaStorageQueue();
// Stops and frees the backend the manager started, once its worker has stopped; the next start
// makes a new one. Files still open through it must not be read again.
void FaStopStorage();

// Request records (fafile.cpp): a new record of the kind with its serial;
// stored in the caller's slot with a handle reference (the slot's previous
// request released); options copied with the deadline normalised.
CFaOp *FaNewOp(uint8_t kind);
void FaStoreOpHandle(CFaOp **ppop, CFaOp *pop);
void FaCopyOptions(CFaOp *pop, const SFaOptions *popt, int32_t priorityDefault);
// Waits until the request is finished and its callback has run.
int32_t FaWaitOp(CFaOp *pop);
// Open files (fafile.cpp): the open under the lock, for a caller or for an owner request; and
// the close request, waiting when asked.
int32_t FaOpenFileLocked(CFaFile **ppfile, bool fWait, const char *pszPath, int32_t mode, uint16_t perm,
                         int64_t usDeadline, int32_t priority, PFNFAFILECOMPLETE pfnComplete, void *pvUser,
                         int8_t kindOwner, CFaOp *popOwner);
void FaRequestClose(CFaFile *pfile, bool fWait);
// Puts a request on the file's pending list (a reference).
void FaJoinFile(CFaFile *pfile, CFaOp *pop);
void FaAdvanceFile(CFaFile *pfile, bool fWait);
// The archive, class and queue of a path: loose files are on the disk class
// and queue 0; a path below the archive root must name a registered entry
// (else 11).
int32_t FaResolvePath(const char *pszPath, CFaArchive **pparchive, int8_t *piClass, int8_t *piQueue);

// Status, existence and folder work (fadir.cpp).
int32_t FaExecuteStat(CFaIoUnit *punit);
int32_t FaExecuteExists(CFaIoUnit *punit);
int32_t FaExecuteMakeDir(CFaIoUnit *punit);
int32_t FaExecuteListDir(CFaIoUnit *punit);
// The open of a listing's folder file: lists the folder through the listing's callback.
int32_t FaExecuteListing(CFaFile *pfile);
// A listing hears its folder file change phase, and its list request finish.
void FaEnumFileChanged(CFaOp *popEnum, CFaFile *pfile);
void FaEnumListDone(CFaOp *popEnum, CFaOp *popList, int32_t status);
// Drives a listing; with wait, until it is done.
void FaEnumAdvance(CFaOp *popEnum, bool fWait);

// The kinds' work and completion (fafile.cpp).
int32_t FaExecuteOpen(CFaIoUnit *punit);
int32_t FaExecuteTransfer(CFaIoUnit *punit);
void FaTransferUnitDone(CFaIoUnit *punit, int32_t result);
void FaCompleteOp(CFaOp *pop, int32_t status);

// The lock is left around platform calls, callbacks and sleeps.
inline void FaLeaveLock()
{
    PFaLock()->Leave();
}
inline void FaEnterLock()
{
    PFaLock()->Enter();
}
