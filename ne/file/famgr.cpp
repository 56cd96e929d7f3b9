#include "ne/file/famgr.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/platform_time.h"
#include "ne/core/staticlock.h"
#include "ne/file/dstoragebackend.h"
#include "ne/file/faarchive.h"
#include "ne/file/faop.h"
#include "ne/file/textureupload.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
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
constexpr int kcbOp = 448; // the largest request kind
static_assert(sizeof(CFaOp) <= kcbOp && sizeof(CFaFile) <= kcbOp, "every request kind fits a slot");
constexpr uint64_t kcbOpAlign = 1; // raised to 8 by the heap
constexpr int kcOpInitial = 256;
constexpr int kcOpGrow = 64;

constexpr const char *kpszChannelStorageLog = "QvStorage";
constexpr uint32_t kcStorageQueueItems = 1024;
constexpr int32_t kcbStorageQueueStaging = 33554432;
constexpr const char *kpszStorageQueueDefault = "Default";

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

// The storage backend's messages go to the platform log.
void LogStorageLine(const char *pszText, void *)
{
    qv::LogChannel(kpszChannelStorageLog, "%s", pszText);
}

// The backend the manager made, with its "Default" queue through which loose read-only files are
// read; null while the manager is stopped.
DStorageBackend *s_pbackendOwn = nullptr;
DStorageQueue *s_pqueueStorage = nullptr;

// The backend with its "Default" queue and the texture upload.
DStorageBackend *PStorageBackendStart()
{
    DStorageBackend *pbackend = DStorageBackend::Create();
    pbackend->SetLogCallback(LogStorageLine, nullptr);
    pbackend->m_texture.pfn = UploadTextureSubresource;
    pbackend->m_texture.pvUser = PTextureUploaderCreate();
    s_pqueueStorage =
        pbackend->CreateQueue({kcStorageQueueItems, kcbStorageQueueStaging, kpszStorageQueueDefault});
    s_pbackendOwn = pbackend;
    return pbackend;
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

bool FFaStatOfPath(const char *pszHost, SFaStat *pstat)
{
    struct stat st;
    if (::stat(pszHost, &st) != 0)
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
    case EMLINK:
        return FASTK_TooLarge;
    case EEXIST:
        return FASTK_AlreadyExists;
    case ENOSPC:
        return FASTK_NoSpace;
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

CFaLockPair::CFaLockPair()
{
    std::fill(std::begin(m_aid), std::end(m_aid), -1);
}

void ClearPage8168(void *pvPage)
{
    std::memset(pvPage, 0, kcbFaPage);
}

CFaMgr::CFaMgr()
    : m_shbPaths(MEMK_Fa, kcPathInitial, kcPathGrow, CSlotHeap::s_cBlockUnbounded, "CFaMgr::m_shbPaths", 0,
                 kcbPathAlign, kcbPath),
      m_shbOps(MEMK_Fa, kcOpInitial, kcOpGrow, CSlotHeap::s_cBlockUnbounded, "CFaMgr::m_shbOps", 0,
               kcbOpAlign, kcbOp)
{
    ClearPage8168(m_abLockPage);
}

// The worker goes before the records it works on.
CFaMgr::~CFaMgr()
{
    FaStopQueue();
    FaStopStorage();
}

DStorageQueue *PFaStorageQueue()
{
    return PStorageBackend() && PStorageBackend() == s_pbackendOwn ? s_pqueueStorage : nullptr;
}

void FaStopStorage()
{
    DStorageBackend *pbackend = s_pbackendOwn;
    if (!pbackend)
        return;
    if (PStorageBackend() == pbackend)
        SetStorageBackend(nullptr);
    s_pbackendOwn = nullptr;
    s_pqueueStorage = nullptr;
    // Its queues finish what they hold and stop before the texture upload goes.
    auto *puploader = static_cast<STextureUploader *>(pbackend->m_texture.pvUser);
    delete pbackend;
    TextureUploaderDestroy(puploader);
}

void CFaMgr::Start()
{
    if (!PStorageBackend())
        SetStorageBackend(PStorageBackendStart());
    m_fStarted = 1;
    m_tickStart = ksd::Platform::MonotonicTicks();
    m_usPerTick = kUsPerSecond / double(ksd::Platform::TicksFromNs(kNsPerSecond));
    FaStartQueue();
}
