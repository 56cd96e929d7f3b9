#include "ne/file/famgr.h"

#include "ne/core/platform_time.h"
#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"
#include "ne/file/faarchive.h"
#include "ne/file/faop.h"
#include "ne/file/fapath.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

CFaMgr g_famgr;

namespace {

// Static storage starts zeroed, so the lock can be initialised by its first user.
CStaticLock s_lockFa;

constexpr int64_t kNsPerSecond = 1000000000;
constexpr double kUsPerSecond = 1e6;

// The manager's path and request records.
constexpr int kcbPath = 256;
constexpr uint64_t kcbPathAlign = 8;
constexpr int kcPathInitial = 128;
constexpr int kcPathGrow = 32;
constexpr int kcbOp = 384; // the largest request kind
static_assert(sizeof(CFaOp) <= kcbOp && sizeof(CFaFile) <= kcbOp, "every request kind fits a slot");
constexpr uint64_t kcbOpAlign = 1; // raised to 8 by the heap
constexpr int kcOpInitial = 256;
constexpr int kcOpGrow = 64;

// No request record outlives the call yet: the slot is left empty.
void ClearSlot(CFaOp **ppop)
{
    if (ppop)
        *ppop = nullptr;
}

// The caller's callback, with the lock left.
int32_t Complete(const SFaOptions *popt, int32_t stat)
{
    if (popt && popt->pfnComplete)
        popt->pfnComplete(nullptr, stat, popt->pvUser);
    return stat;
}

void FillStat(const struct stat &st, SFaStat *pstat)
{
    pstat->dev = uint32_t(st.st_dev);
    pstat->ino = uint16_t(st.st_ino);
    uint16_t mode = 0;
    if (S_ISDIR(st.st_mode))
        mode |= kgrfFaModeFolder;
    if (S_ISREG(st.st_mode))
        mode |= kgrfFaModeFile;
    if (st.st_mode & S_IRUSR)
        mode |= kgrfFaModeReadable;
    if (st.st_mode & S_IWUSR)
        mode |= kgrfFaModeWritable;
    if (st.st_mode & S_IXUSR)
        mode |= kgrfFaModeExecutable;
    pstat->mode = mode;
    pstat->cLink = int16_t(st.st_nlink);
    pstat->uid = int16_t(st.st_uid);
    pstat->gid = int16_t(st.st_gid);
    pstat->rdev = uint32_t(st.st_rdev);
    pstat->cb = int64_t(st.st_size);
    pstat->tAccess = int64_t(st.st_atim.tv_sec);
    pstat->tModify = int64_t(st.st_mtim.tv_sec);
    pstat->tChange = int64_t(st.st_ctim.tv_sec);
}

} // namespace

CStaticLock *PFaLock()
{
    return &s_lockFa;
}

CFaObject::CFaObject() : m_plockOwner(PFaLock()) {}

void ReleaseUnderOwnerLock(CFaObject *pobj)
{
    CStaticLockScope lock(pobj->m_plockOwner);
    ReleaseHandleLocked(pobj);
}

void ReleaseObjectRef(CFaObject *pobj)
{
    if (pobj->m_cRefInternal.fetch_sub(1) == 1 && pobj->m_cRefHandle.load() == 0)
        pobj->Recycle();
}

int64_t FaNowUs()
{
    const int64_t ticks = ksd::Platform::MonotonicTicks() - g_famgr.m_tickStart;
    return int64_t(double(ticks) * g_famgr.m_usPerTick) + kusFaClockOrigin;
}

int64_t FaDeadline(int64_t usDeadline)
{
    if (usDeadline >= kusFaClockOrigin)
        return usDeadline;
    if (usDeadline == -1)
        return FaNowUs() + kusFaDefaultSlack;
    return kusFaClockOrigin;
}

bool FFaStatOfFd(int fd, SFaStat *pstat)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    FillStat(st, pstat);
    return true;
}

int32_t FastkOfPathErrno(int err)
{
    switch (err) {
    case ENOENT:
    case EFAULT:
    case ENOTDIR:
    case EINVAL:
    case ENAMETOOLONG:
        return FASTK_NotFound;
    case EACCES:
    case EROFS:
        return FASTK_AccessDenied;
    case EOVERFLOW:
        return FASTK_TooLarge;
    case EIO:
        return FASTK_IoError;
    case EMFILE:
        return FASTK_TooManyOpenFiles;
    case ENFILE:
        return FASTK_FileTableFull;
    default:
        return FASTK_Failed;
    }
}

CFaMgr::CFaMgr()
    : m_shbPaths(MEMK_Fa, kcPathInitial, kcPathGrow, CSlotHeap::s_cBlockUnbounded, "CFaMgr::m_shbPaths", 0,
                 kcbPathAlign, kcbPath),
      m_shbOps(MEMK_Fa, kcOpInitial, kcOpGrow, CSlotHeap::s_cBlockUnbounded, "CFaMgr::m_shbOps", 0,
               kcbOpAlign, kcbOp)
{
}

// The worker goes before the records it works on.
CFaMgr::~CFaMgr()
{
    FaStopQueue();
}

void CFaMgr::Start()
{
    m_fStarted = 1;
    m_tickStart = ksd::Platform::MonotonicTicks();
    m_usPerTick = kUsPerSecond / double(ksd::Platform::TicksFromNs(kNsPerSecond));
    FaStartQueue();
}

int32_t CFaMgr::Stat(CFaOp **ppop, bool fWait, const char *pszPath, SFaStat *pstat, const SFaOptions *popt)
{
    (void)fWait;
    ClearSlot(ppop);
    if (!pszPath || !pstat)
        return Complete(popt, FASTK_BadArgument);
    int32_t status = FASTK_Ok;
    if (const char *pszBelow = CArchiveMgr::PszBelowRoot(kiArchiveRoot, pszPath)) {
        CStaticLockScope lock(PFaLock());
        const SFaFileInArchive *pfia = PFaFindArchiveFile(pszBelow);
        if (!pfia) {
            status = FASTK_NotFound;
        } else {
            *pstat = pfia->parchive->m_stat;
            pstat->cb = int64_t(pfia->cb);
        }
    } else {
        char szHost[kcchFaPath];
        FaPlatformPath(pszPath, szHost, sizeof(szHost));
        struct stat st;
        if (::stat(szHost, &st) != 0)
            status = FastkOfPathErrno(errno);
        else
            FillStat(st, pstat);
    }
    return Complete(popt, status);
}

int32_t CFaMgr::DirExists(CFaOp **ppop, bool fWait, const char *pszPath, bool *pf, const SFaOptions *popt)
{
    ClearSlot(ppop);
    if (!pszPath || !pf)
        return Complete(popt, FASTK_BadArgument);
    // A folder inside an archive is no entry of its own.
    *pf = false;
    SFaStat stat;
    if (!CArchiveMgr::PszBelowRoot(kiArchiveRoot, pszPath) &&
        Stat(nullptr, fWait, pszPath, &stat, nullptr) == 0)
        *pf = (stat.mode & kgrfFaModeFolder) != 0;
    return Complete(popt, FASTK_Ok);
}

int32_t CFaMgr::EnumDir(CFaOp **ppop, bool fWait, const char *pszPath, PFNFADIRENTRY pfnEntry, void *pvUser,
                        const SFaOptions *popt)
{
    (void)fWait;
    ClearSlot(ppop);
    if (!pszPath || !pfnEntry)
        return Complete(popt, FASTK_BadArgument);
    // Folders inside archives cannot be listed: their entries carry no names.
    if (CArchiveMgr::PszBelowRoot(kiArchiveRoot, pszPath))
        return Complete(popt, FASTK_NotFound);
    char szHost[kcchFaPath];
    FaPlatformPath(pszPath, szHost, sizeof(szHost));
    DIR *pdir = opendir(szHost);
    if (!pdir)
        return Complete(popt, FastkOfPathErrno(errno));
    while (const dirent *pde = readdir(pdir)) {
        bool fFolder = pde->d_type == DT_DIR;
        if (pde->d_type == DT_UNKNOWN || pde->d_type == DT_LNK) {
            struct stat st;
            fFolder = fstatat(dirfd(pdir), pde->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        const SFaDirEntry entry = {pde->d_name, uint8_t(fFolder ? 1 : 0)};
        pfnEntry(&entry, pvUser);
    }
    closedir(pdir);
    return Complete(popt, FASTK_Ok);
}
