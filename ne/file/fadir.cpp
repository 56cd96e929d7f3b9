#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"
#include "ne/file/faarchive.h"
#include "ne/file/faop.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

// Status queries, existence tests, making folders and listing them: requests
// whose one unit the worker executes for loose paths; paths inside mounted
// archives are answered from the name table without touching the disk.

namespace {

// Folders get the host's usual default: the process's file-creation mask
// decides, as for any other program.
constexpr mode_t kmodeFolderDefault = 0777;

// A new request of the kind for the path, held by the calling step until it
// returns (StartDone). The path is copied into a path buffer; null means the
// manager could not take a record.
CFaOp *PopStart(CFaOp **ppop, uint8_t kind, const SFaOptions *popt)
{
    CFaOp *pop = FaNewOp(kind);
    if (!pop)
        return nullptr;
    FaStoreOpHandle(ppop, pop);
    pop->m_cRefInternal.fetch_add(2); // until it finishes, and the starting call's hold
    FaCopyOptions(pop, popt, kFaPriorityDefault);
    return pop;
}

// Copies the path into a path buffer: 12 without a path, 11 when it does not
// fit (never cut), 24 without a buffer.
int32_t StatusOfPathCopy(CFaOp *pop, const char *pszPath)
{
    if (!pszPath)
        return FASTK_BadArgument;
    if (std::strlen(pszPath) >= size_t(kcchFaPath))
        return FASTK_NotFound;
    auto *pszBuffer = static_cast<char *>(g_famgr.m_shbPaths.PvAlloc());
    if (!pszBuffer)
        return FASTK_Failed;
    std::strcpy(pszBuffer, pszPath);
    pop->m_pszPath = pszBuffer;
    return FASTK_Ok;
}

// The path copied and resolved to its archive (or none), class and queue.
int32_t StatusOfPath(CFaOp *pop, const char *pszPath, CFaArchive **pparchive)
{
    *pparchive = nullptr;
    const int32_t status = StatusOfPathCopy(pop, pszPath);
    return status != FASTK_Ok ? status
                              : FaResolvePath(pop->m_pszPath, pparchive, &pop->m_iClass, &pop->m_iQueue);
}

void QueueOp(CFaOp *pop, int8_t iok, int64_t usEstimate)
{
    pop->m_usEstimate = usEstimate;
    FaPrepareUnit(&pop->m_aunit[0], pop, iok, usEstimate != 0);
    FaQueueUnit(&pop->m_aunit[0]);
}

int32_t StartDone(CFaOp *pop, bool fWait)
{
    if (fWait && pop->m_status.load() == FASTK_Pending)
        FaWaitOp(pop);
    const int32_t status = pop->m_status.load();
    ReleaseObjectRef(pop);
    return status;
}

// A request that could not get a record still tells its caller.
int32_t StartFailed(const SFaOptions *popt)
{
    if (popt && popt->pfnComplete)
        popt->pfnComplete(nullptr, FASTK_Failed, popt->pvUser);
    return FASTK_Failed;
}

// The host's spelling of the request's path, or false when it does not fit.
bool FHostPath(const CFaOp *pop, char (&szHost)[kcchFaPath])
{
    return FaPlatformPath(pop->m_pszPath, szHost, kcchFaPath);
}

int32_t StartExists(CFaOp **ppop, bool fWait, const char *pszPath, bool *pf, const SFaOptions *popt,
                    bool fDir)
{
    if (pf)
        *pf = false;
    CStaticLockScope lock(PFaLock());
    CFaOp *pop = PopStart(ppop, FAOPK_Exists, popt);
    if (!pop)
        return StartFailed(popt);
    pop->m_pvOut = pf;
    pop->m_fWhichDir = fDir ? 1 : 0;
    int32_t status = pf ? StatusOfPathCopy(pop, pszPath) : FASTK_BadArgument;
    CFaArchive *parchive = nullptr;
    int8_t iClass = -1;
    int8_t iQueue = -1;
    if (status == FASTK_BadArgument) {
        FaCompleteOp(pop, status);
    } else if (status != FASTK_Ok || FaResolvePath(pop->m_pszPath, &parchive, &iClass, &iQueue) != FASTK_Ok) {
        // What cannot be resolved does not exist.
        FaCompleteOp(pop, FASTK_Ok);
    } else if (parchive) {
        // Archives hold files only.
        *pf = !fDir && parchive->m_state == kstateArchiveMounted;
        FaCompleteOp(pop, FASTK_Ok);
    } else {
        pop->m_iClass = iClass;
        pop->m_iQueue = iQueue;
        QueueOp(pop, FAIOK_Exists, FaStatTime(iClass));
    }
    return StartDone(pop, fWait);
}

void SetEnumState(CFaOp *popEnum, int8_t state);

// The folder file's open, for the listing that owns it.
void OpenFolderFile(CFaOp *popEnum)
{
    CFaArchive *parchive = nullptr;
    int8_t iClass = -1;
    int8_t iQueue = -1;
    if (FaResolvePath(popEnum->m_pszPath, &parchive, &iClass, &iQueue) != FASTK_Ok)
        iClass = 1;
    const int64_t usDeadline = FaDeadline(popEnum->m_usDeadline - FaListDirTime(iClass));
    // The file goes into the listing's slot at once, so that even an open that fails on the
    // spot reports to it.
    popEnum->m_cRefInternal.fetch_add(1);
    FaOpenFileLocked(&popEnum->m_pfileDir, false, popEnum->m_pszPath, 0, kgrfFaPermRead, usDeadline,
                     popEnum->m_priority, nullptr, nullptr, kownerFaListing, popEnum);
    ReleaseObjectRef(popEnum);
}

// The list request on the open folder file.
void StartListRequest(CFaOp *popEnum)
{
    CFaFile *pfile = popEnum->m_pfileDir;
    CFaOp *pop = FaNewOp(FAOPK_ListDir);
    if (!pop) {
        if (popEnum->m_statFirst == FASTK_Ok)
            popEnum->m_statFirst = FASTK_Failed;
        SetEnumState(popEnum, kstateEnumClosing);
        FaEnumAdvance(popEnum, false);
        return;
    }
    pop->m_cRefInternal.fetch_add(2); // until it finishes, and the listing's hold
    popEnum->m_popList = pop;
    pop->m_popEnum = popEnum;
    pop->m_pfileOf = pfile;
    pop->m_iClass = pfile->m_iClass;
    pop->m_iQueue = pfile->m_iQueue;
    pop->m_usDeadline = popEnum->m_usDeadline;
    pop->m_priority = popEnum->m_priority;
    if (pfile->m_fCloseRequested || pfile->m_state.load() >= kstateFileCloseRequested) {
        FaCompleteOp(pop, FASTK_FileClosing);
        return;
    }
    if (pfile->m_parchive) {
        FaCompleteOp(pop, FASTK_Unsupported);
        return;
    }
    FaJoinFile(pfile, pop);
    QueueOp(pop, FAIOK_ListDir, FaListDirTime(pfile->m_iClass));
}

void SetEnumState(CFaOp *popEnum, int8_t state)
{
    if (popEnum->m_stateEnum == state)
        return;
    popEnum->m_stateEnum = state;
    switch (state) {
    case kstateEnumOpening:
        OpenFolderFile(popEnum);
        break;
    case kstateEnumListing:
        StartListRequest(popEnum);
        break;
    case kstateEnumDone:
        FaCompleteOp(popEnum, popEnum->m_statFirst);
        break;
    default:
        break;
    }
}

} // namespace

int32_t CFaMgr::Stat(CFaOp **ppop, bool fWait, const char *pszPath, SFaStat *pstat, const SFaOptions *popt)
{
    if (pstat)
        *pstat = {};
    CStaticLockScope lock(PFaLock());
    CFaOp *pop = PopStart(ppop, FAOPK_Stat, popt);
    if (!pop)
        return StartFailed(popt);
    pop->m_pvOut = pstat;
    CFaArchive *parchive = nullptr;
    const int32_t status = pstat ? StatusOfPath(pop, pszPath, &parchive) : FASTK_BadArgument;
    if (status != FASTK_Ok)
        FaCompleteOp(pop, status);
    else if (parchive && parchive->m_state != kstateArchiveMounted)
        FaCompleteOp(pop, FASTK_ArchiveNotMounted);
    else
        QueueOp(pop, FAIOK_Stat, parchive ? 0 : FaStatTime(pop->m_iClass));
    return StartDone(pop, fWait);
}

int32_t CFaMgr::FileExists(CFaOp **ppop, bool fWait, const char *pszPath, bool *pf, const SFaOptions *popt)
{
    return StartExists(ppop, fWait, pszPath, pf, popt, false);
}

int32_t CFaMgr::DirExists(CFaOp **ppop, bool fWait, const char *pszPath, bool *pf, const SFaOptions *popt)
{
    return StartExists(ppop, fWait, pszPath, pf, popt, true);
}

int32_t CFaMgr::MakeDir(CFaOp **ppop, bool fWait, const char *pszPath, uint16_t mode, const SFaOptions *popt)
{
    CStaticLockScope lock(PFaLock());
    CFaOp *pop = PopStart(ppop, FAOPK_MakeDir, popt);
    if (!pop)
        return StartFailed(popt);
    pop->m_modeDir = mode;
    CFaArchive *parchive = nullptr;
    int32_t status = StatusOfPath(pop, pszPath, &parchive);
    if (status == FASTK_Ok && parchive)
        status = FASTK_NotFound;
    if (status == FASTK_Ok && FaMakeDirTime(pop->m_iClass) < 0)
        status = FASTK_Unsupported;
    if (status != FASTK_Ok)
        FaCompleteOp(pop, status);
    else
        QueueOp(pop, FAIOK_MakeDir, FaMakeDirTime(pop->m_iClass));
    return StartDone(pop, fWait);
}

int32_t CFaMgr::EnumDir(CFaOp **ppop, bool fWait, const char *pszPath, PFNFADIRENTRY pfnEntry, void *pvUser,
                        const SFaOptions *popt)
{
    CStaticLockScope lock(PFaLock());
    CFaOp *pop = PopStart(ppop, FAOPK_EnumDir, popt);
    if (!pop)
        return StartFailed(popt);
    pop->m_pfnEntry = pfnEntry;
    pop->m_pvEntryUser = pvUser;
    const int32_t status = pfnEntry ? StatusOfPathCopy(pop, pszPath) : FASTK_BadArgument;
    if (status != FASTK_Ok) {
        FaCompleteOp(pop, status);
        return StartDone(pop, fWait);
    }
    // A listing opens its folder as a file (the open lists it), runs a list request on that
    // file and closes it.
    SetEnumState(pop, kstateEnumOpening);
    if (pop->m_cNestEnum == 0 || fWait)
        FaEnumAdvance(pop, fWait);
    return StartDone(pop, fWait);
}

void FaEnumFileChanged(CFaOp *popEnum, CFaFile *pfile)
{
    if (pfile != popEnum->m_pfileDir)
        return;
    if (pfile->m_state.load() == kstateFileOpen) {
        SetEnumState(popEnum, kstateEnumListing);
        return;
    }
    // The open failed, or the file has closed.
    if (popEnum->m_stateEnum == kstateEnumOpening && popEnum->m_statFirst == FASTK_Ok)
        popEnum->m_statFirst = pfile->m_statOpen.load();
    popEnum->m_pfileDir = nullptr;
    ReleaseHandleLocked(pfile);
    SetEnumState(popEnum, kstateEnumDone);
}

void FaEnumListDone(CFaOp *popEnum, CFaOp *popList, int32_t status)
{
    if (popList != popEnum->m_popList)
        return;
    popEnum->m_popList = nullptr;
    popList->m_popEnum = nullptr;
    ReleaseObjectRef(popList);
    if (status != FASTK_Ok && popEnum->m_statFirst == FASTK_Ok)
        popEnum->m_statFirst = status;
    SetEnumState(popEnum, kstateEnumClosing);
    FaEnumAdvance(popEnum, false);
}

void FaEnumAdvance(CFaOp *popEnum, bool fWait)
{
    if (popEnum->m_cNestEnum && !fWait)
        return;
    popEnum->m_cRefInternal.fetch_add(1);
    ++popEnum->m_cNestEnum;
    for (;;) {
        const int8_t state = popEnum->m_stateEnum;
        switch (state) {
        case kstateEnumOpening:
            if (fWait && popEnum->m_pfileDir)
                FaAdvanceFile(popEnum->m_pfileDir, true);
            break;
        case kstateEnumListing:
            if (fWait && popEnum->m_popList)
                FaWaitOp(popEnum->m_popList);
            break;
        case kstateEnumClosing:
            if (popEnum->m_pfileDir)
                FaRequestClose(popEnum->m_pfileDir, fWait);
            else
                SetEnumState(popEnum, kstateEnumDone);
            break;
        default:
            break;
        }
        if (popEnum->m_stateEnum == state)
            break;
    }
    --popEnum->m_cNestEnum;
    ReleaseObjectRef(popEnum);
}

int32_t FaExecuteStat(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    auto *pstat = static_cast<SFaStat *>(pop->m_pvOut);
    if (const char *pszBelow = CArchiveMgr::PszBelowRoot(kiArchiveRoot, pop->m_pszPath)) {
        // The archive may have gone since the request was made.
        const SFaFileInArchive *pfia = PFaFindArchiveFile(pszBelow);
        if (!pfia || pfia->parchive->m_state != kstateArchiveMounted)
            return FASTK_NotFound;
        *pstat = pfia->parchive->m_stat;
        pstat->cb = int64_t(pfia->cb);
        return FASTK_Ok;
    }
    char szHost[kcchFaPath];
    if (!FHostPath(pop, szHost))
        return FASTK_NotFound;
    SFaStat stat = {};
    FaLeaveLock();
    const bool fOk = FFaStatOfPath(szHost, &stat);
    const int err = errno;
    FaEnterLock();
    if (!fOk)
        return FastkOfPathErrno(err);
    *pstat = stat;
    return FASTK_Ok;
}

int32_t FaExecuteExists(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    char szHost[kcchFaPath];
    if (!FHostPath(pop, szHost))
        return FASTK_Ok;
    SFaStat stat = {};
    FaLeaveLock();
    const bool fOk = FFaStatOfPath(szHost, &stat);
    FaEnterLock();
    if (fOk)
        *static_cast<bool *>(pop->m_pvOut) = ((stat.mode & kgrfFaModeFolder) != 0) == (pop->m_fWhichDir != 0);
    return FASTK_Ok;
}

int32_t FaExecuteMakeDir(CFaIoUnit *punit)
{
    char szHost[kcchFaPath];
    if (!FHostPath(punit->pop, szHost))
        return FASTK_NotFound;
    FaLeaveLock();
    const int result = ::mkdir(szHost, kmodeFolderDefault);
    const int err = errno;
    FaEnterLock();
    return result == 0 ? FASTK_Ok : FastkOfPathErrno(err);
}

int32_t FaExecuteListDir(CFaIoUnit *punit)
{
    // The folder was listed when its file opened.
    (void)punit;
    return FASTK_Ok;
}

int32_t FaExecuteListing(CFaFile *pfile)
{
    const CFaOp *popEnum = pfile->m_popOwner;
    char szHost[kcchFaPath];
    if (!FaPlatformPath(pfile->m_pszPath, szHost, kcchFaPath))
        return FASTK_Failed;
    const PFNFADIRENTRY pfnEntry = popEnum->m_pfnEntry;
    void *pvUser = popEnum->m_pvEntryUser;
    // The entry callbacks run with the lock left, before the open completes.
    FaLeaveLock();
    int32_t result = FASTK_Ok;
    if (DIR *pdir = ::opendir(szHost)) {
        while (const dirent *pde = ::readdir(pdir)) {
            bool fFolder = pde->d_type == DT_DIR;
            if (pde->d_type == DT_UNKNOWN || pde->d_type == DT_LNK) {
                struct stat st;
                fFolder = ::fstatat(::dirfd(pdir), pde->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            const SFaDirEntry entry = {pde->d_name, uint8_t(fFolder ? 1 : 0)};
            pfnEntry(&entry, pvUser);
        }
        ::closedir(pdir);
    } else {
        // A folder that cannot be listed, missing ones included.
        result = FASTK_Failed;
    }
    FaEnterLock();
    return result;
}
