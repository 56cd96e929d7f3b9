#pragma once

#include "ne/core/slotheap.h"

#include <atomic>
#include <cstdint>

// The file access manager: the program's file system. Every file the program
// reads at run time, loose on disk or inside a mounted archive, goes through
// it. One global object, constructed before main and started once in start-up
// phase 0. One global lock guards all of its state; callers on any thread.
//
// Opens, reads, writes, status queries, existence tests, folder making and
// listings are requests that one worker thread executes, choosing among them
// by deadline and priority; paths inside mounted archives are answered from
// the name table on the calling thread. Archive mounts run to their end on
// the calling thread.

class CStaticLock;
class CFaOp;
class CFaArchive;
class CFaFile;

// Status codes of file requests.
enum fastk : int32_t
{
    FASTK_Ok = 0,
    FASTK_Pending = 1,
    FASTK_Cancelled = 2,
    FASTK_AlreadyExists = 5,
    FASTK_ArchiveNotMounted = 6,
    FASTK_BadArchive = 7,
    FASTK_BadOffset = 8,
    FASTK_BadFile = 9,
    FASTK_NotFound = 11,
    FASTK_BadArgument = 12,
    FASTK_NoSpace = 14,
    FASTK_EndOfFile = 15,
    FASTK_FileClosing = 16,
    FASTK_IoError = 17,
    FASTK_TooManyOpenFiles = 18,
    FASTK_FileTableFull = 19,
    FASTK_TooLarge = 21,
    FASTK_ShortTransfer = 22,
    FASTK_AccessDenied = 23,
    FASTK_Failed = 24,
    FASTK_Unsupported = 25,
};

// The file-system clock starts at one day, so every time on it is positive
// and a deadline below it means "as soon as possible".
constexpr int64_t kusFaClockOrigin = 86400000000;
constexpr int64_t kusFaDefaultSlack = 5000000; // deadline -1: now plus five seconds
constexpr int32_t kFaPriorityDefault = 5;

using PFNFACOMPLETE = void (*)(CFaOp *pop, int32_t stat, void *pvUser);
// Called with the open's result, and with 0 again once an opened file closed.
using PFNFAFILECOMPLETE = void (*)(CFaFile *pfile, int32_t stat, void *pvUser);

// Open modes and permissions of CFaMgr::OpenFile.
constexpr int32_t kgrfFaOpenWriteOnly = 0x1;
constexpr int32_t kgrfFaOpenReadWrite = 0x2;
constexpr int32_t kgrfFaOpenAppend = 0x8;
constexpr int32_t kgrfFaOpenCreate = 0x100;
constexpr int32_t kgrfFaOpenTruncate = 0x200;
constexpr int32_t kgrfFaOpenExclusive = 0x400;
constexpr uint16_t kgrfFaPermRead = 0x100;
constexpr uint16_t kgrfFaPermWrite = 0x80;

// Optional options of a request; null means no callback, deadline -1 and
// priority -1.
struct SFaOptions
{
    PFNFACOMPLETE pfnComplete = nullptr;
    void *pvUser = nullptr;
    int64_t usDeadline = -1;
    int32_t priority = -1;
};

constexpr uint16_t kgrfFaModeFolder = 0x4000;
constexpr uint16_t kgrfFaModeFile = 0x8000;
constexpr uint16_t kgrfFaModeReadable = 0x0100;
constexpr uint16_t kgrfFaModeWritable = 0x0080;
constexpr uint16_t kgrfFaModeExecutable = 0x0040;

// Status record of a path or an open file. Times are seconds since 1970.
struct SFaStat
{
    uint32_t dev;
    uint16_t ino;
    uint16_t mode; // kgrfFaMode* bits
    int16_t cLink;
    int16_t uid;
    int16_t gid;
    uint32_t rdev;
    int64_t cb;
    int64_t tAccess;
    int64_t tModify;
    int64_t tChange;
};

// What a folder listing hands its callback for each entry.
struct SFaDirEntry
{
    const char *pszName; // UTF-8
    uint8_t fFolder;
};
using PFNFADIRENTRY = void (*)(const SFaDirEntry *pentry, void *pvUser);

// The lock a step holds now; steps that call out leave it and enter it again.
struct SFaLockFrame
{
    CStaticLock *plock;
    bool fHeld;
};

// Base of every request record and of the handles that file requests, RAM
// files and read-ahead streams give out. The record is recycled when both
// counts are zero: internal references belong to the request's own progress,
// handle references to callers.
class CFaObject
{
public:
    CFaObject();
    virtual ~CFaObject() = default;
    CFaObject(const CFaObject &) = delete;
    CFaObject &operator=(const CFaObject &) = delete;

    // Gives the record back; the general heap serves records until the
    // request slot heaps exist.
    virtual void Recycle() { delete this; }
    // The last handle went while internal references remain.
    virtual void Abandon(SFaLockFrame *pframe) { (void)pframe; }

    CStaticLock *m_plockOwner;
    std::atomic<int32_t> m_cRefInternal{0};
    std::atomic<int32_t> m_cRefHandle{0};
};

// Drops one handle reference under the object's owner lock. Not null.
void ReleaseUnderOwnerLock(CFaObject *pobj);
// Drops one handle reference; under the owner lock, held once.
void ReleaseHandleLocked(CFaObject *pobj);
// Drops one internal reference; under the owner lock.
void ReleaseObjectRef(CFaObject *pobj);

// Microseconds since the manager started plus one day. Any thread.
int64_t FaNowUs();
// A deadline of one day or more stays; -1 is now plus five seconds; anything
// else is the clock's origin (as soon as possible). Any thread.
int64_t FaDeadline(int64_t usDeadline);

// A record of request ids that hold a file's lock; -1 marks a free entry.
class CFaLockPair
{
public:
    static constexpr int s_cid = 8;
    CFaLockPair();
    int32_t m_aid[s_cid];
};

constexpr int kcbFaPage = 8168;
// Zeroes one page block of kcbFaPage bytes.
void ClearPage8168(void *pvPage);

class CFaMgr
{
public:
    CFaMgr();
    ~CFaMgr();
    CFaMgr(const CFaMgr &) = delete;
    CFaMgr &operator=(const CFaMgr &) = delete;

    // Start-up phase 0: the clock's origin, the queue and its worker thread
    // "FaWorkerIo1" (started once).
    void Start();
    bool FStarted() const { return m_fStarted != 0; }

    // Status, existence and folder requests. Each takes an optional output
    // slot, which then holds the request with a handle reference.

    // Fills *pstat for the path: loose files from the disk, files below the
    // archive root from the mounted archives' name table.
    int32_t Stat(CFaOp **ppop, bool fWait, const char *pszPath, SFaStat *pstat, const SFaOptions *popt);
    // Set *pf when a file (anything but a folder), respectively a folder, of
    // that name exists; errors only for missing arguments (12).
    int32_t FileExists(CFaOp **ppop, bool fWait, const char *pszPath, bool *pf, const SFaOptions *popt);
    int32_t DirExists(CFaOp **ppop, bool fWait, const char *pszPath, bool *pf, const SFaOptions *popt);
    // Creates one folder with the host's default permissions; mode is kept
    // with the request only.
    int32_t MakeDir(CFaOp **ppop, bool fWait, const char *pszPath, uint16_t mode, const SFaOptions *popt);
    // Calls pfnEntry once per entry of the folder ("." and ".." included), on
    // the worker thread with the global lock left; 0, 24, or 11 inside an
    // archive.
    int32_t EnumDir(CFaOp **ppop, bool fWait, const char *pszPath, PFNFADIRENTRY pfnEntry, void *pvUser,
                    const SFaOptions *popt);

    // Opens an archive, checks its header and table of contents and registers
    // its entries; 0 once mounted. The output slot is required (12 without
    // it); the archive is held there with one handle reference, and releasing
    // it unmounts the archive.
    int32_t MountArchive(CFaArchive **pparchive, bool fWait, const char *pszPath, int64_t usDeadline,
                         int32_t priority, void (*pfnComplete)(CFaArchive *, int32_t, void *), void *pvUser);
    // The mount status; 9 for null.
    int32_t ArchiveStatus(CFaArchive *parchive, bool fWait);
    // Removes the archive's entries and closes it; false for null or an
    // archive already done.
    bool UnmountArchive(CFaArchive *parchive, bool fWait);

    // Files. OpenFile needs the output slot (12 without it) and returns the
    // open status: 0 open, 1 still opening, else the error.
    int32_t OpenFile(CFaFile **ppfile, bool fWait, const char *pszPath, int32_t mode, uint16_t perm,
                     int64_t usDeadline, int32_t priority, PFNFAFILECOMPLETE pfnComplete, void *pvUser);
    int32_t FileStatus(CFaFile *pfile, bool fWait);
    // True while the file is not fully closed after the call.
    bool CloseFile(CFaFile *pfile, bool fWait);
    // Cancels the file's pending requests, then closes it.
    bool FCancelFile(CFaFile *pfile, bool fWait);
    int64_t FileSize(CFaFile *pfile);
    int64_t FilePos(CFaFile *pfile);
    int64_t Seek(CFaFile *pfile, int64_t ib, int whence);
    int64_t FileTime(CFaFile *pfile);
    void SetFileDeadline(CFaFile *pfile, int64_t usDeadline, int32_t priority);
    int64_t ReadTime(CFaFile *pfile, uint64_t cb);
    int64_t WriteTime(CFaFile *pfile, uint64_t cb);

    // Transfers of cb bytes at ib (negative: the file's position). Flags: bit
    // 0 preferred, bit 1 a short transfer is allowed at the end of the file.
    int32_t Read(CFaOp **ppop, CFaFile *pfile, bool fWait, uint64_t cb, void *pv, const SFaOptions *popt,
                 uint8_t grf, int64_t ib);
    int32_t Write(CFaOp **ppop, CFaFile *pfile, bool fWait, uint64_t cb, const void *pv,
                  const SFaOptions *popt, uint8_t grf, int64_t ib);
    int64_t BytesDone(CFaOp *pop);

    // Any request: its status (12 for null), cancelling and re-scheduling.
    int32_t OpStatus(CFaOp *pop, bool fWait);
    int32_t Cancel(CFaOp *pop, bool fWait);
    void SetDeadline(CFaOp *pop, int64_t usDeadline, int32_t priority);
    void SetPriority(CFaOp *pop, int32_t priority);

    // Under the global lock, held once.
    int32_t CancelLocked(CFaOp *pop, bool fWait);
    void SetDeadlineLocked(CFaOp *pop, int64_t usDeadline, int32_t priority);

    // Ticks of the clock's origin and microseconds per tick; read by FaNowUs.
    int64_t m_tickStart = 0;
    double m_usPerTick = 0;

    // Built with the manager, before main; no request allocates from them yet.
    CSlotHeap m_shbPaths; // "CFaMgr::m_shbPaths"
    CSlotHeap m_shbOps;   // "CFaMgr::m_shbOps"
    // The request-lock records, free until requests take file locks, and their page.
    static constexpr int s_cLockPair = 3;
    CFaLockPair m_alockpair[s_cLockPair];
    alignas(8) uint8_t m_abLockPage[kcbFaPage];

private:
    int32_t StartTransfer(CFaOp **ppop, CFaFile *pfile, bool fWait, uint8_t kind, uint64_t cb, uint8_t *pb,
                          const SFaOptions *popt, uint8_t grf, int64_t ib);

    uint8_t m_fStarted = 0;
};

extern CFaMgr g_famgr;
// The global lock of the file access manager; initialised on first use.
CStaticLock *PFaLock();
