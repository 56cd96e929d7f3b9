#include "ne/file/faarchive.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"
#include "ne/file/dsar.h"
#include "ne/file/fapath.h"
#include "ne/file/slotheaps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

static_assert(sizeof(SFaFileInArchive) == 64, "one record per slot of g_slotheapFaFileInArchive");

// The file access manager's name table of the files inside mounted archives:
// bucket = digest hash modulo 1021. Guarded by the global lock.
SFaFileInArchive *s_apfiaBucket[kcFaNameBucket];

void RemoveEntries(CFaArchive *parchive)
{
    SFaFileInArchive *pfia = parchive->m_pfiaHead;
    parchive->m_pfiaHead = nullptr;
    while (pfia) {
        SFaFileInArchive *pfiaNext = pfia->pfiaNextOfArchive;
        SFaFileInArchive **ppfia = &s_apfiaBucket[pfia->hash % kcFaNameBucket];
        while (*ppfia && *ppfia != pfia)
            ppfia = &(*ppfia)->pfiaNextInBucket;
        if (*ppfia)
            *ppfia = pfia->pfiaNextInBucket;
        g_slotheapFaFileInArchive.Free(pfia);
        pfia = pfiaNext;
    }
}

// Registers every entry but the manifest at the head of its bucket; false
// when no record could be had (the entries taken so far stay with the archive).
bool FRegisterEntries(CFaArchive *parchive, const uint8_t *pbTable)
{
    const CArchiveToc &toc = parchive->m_toc;
    const int iManifest = toc.ManifestIndex(pbTable);
    for (uint32_t iEntry = 0; iEntry < toc.cEntry; ++iEntry) {
        if (int(iEntry) == iManifest)
            continue;
        auto *pfia = static_cast<SFaFileInArchive *>(g_slotheapFaFileInArchive.PvAlloc());
        if (!pfia)
            return false;
        uint64_t cbRaw = 0;
        int64_t ib = 0;
        toc.ParseEntry(pbTable, iEntry, nullptr, &cbRaw, &ib, pfia->abDigest);
        pfia->parchive = parchive;
        pfia->pfiaNextOfArchive = parchive->m_pfiaHead;
        parchive->m_pfiaHead = pfia;
        pfia->ib = uint64_t(ib);
        pfia->cb = uint32_t(cbRaw);
        pfia->hash = ArchiveDigestHash(pfia->abDigest);
        SFaFileInArchive **ppfiaBucket = &s_apfiaBucket[pfia->hash % kcFaNameBucket];
        pfia->pfiaNextInBucket = *ppfiaBucket;
        *ppfiaBucket = pfia;
    }
    return true;
}

// cb logical bytes of the archive at ib, through its container when it has one.
bool FArchiveRead(const CFaArchive *parchive, uint64_t ib, uint8_t *pb, uint64_t cb)
{
    return DsarRead(parchive->m_fd, parchive->m_pdsar, ib, pb, cb) == FASTK_Ok;
}

// Header, table, checks and registration of an opened archive file.
int32_t MountOpenFile(CFaArchive *parchive)
{
    // An archive wrapped in a container: the archive is its logical bytes.
    switch (DsarReadIndex(parchive->m_fd, uint64_t(parchive->m_stat.cb), &parchive->m_pdsar)) {
    case DSARK_Plain:
        break;
    case DSARK_Loaded:
        parchive->m_stat.cb = int64_t(parchive->m_pdsar->m_cbLogical);
        break;
    default:
        return FASTK_BadArchive;
    }
    const uint64_t cbFile = uint64_t(parchive->m_stat.cb);
    uint8_t abHeader[kcbArchiveHeader];
    if (!FArchiveRead(parchive, 0, abHeader, sizeof(abHeader)) || !parchive->m_toc.ParseHeader(abHeader) ||
        !parchive->m_toc.FHeaderFitsFile(cbFile))
        return FASTK_BadArchive;
    const uint32_t cbTable = parchive->m_toc.cbTable;
    std::unique_ptr<uint8_t[]> pbTable(new uint8_t[cbTable ? cbTable : 1]);
    if (!FArchiveRead(parchive, parchive->m_toc.ibTable, pbTable.get(), cbTable) ||
        !parchive->m_toc.FTableFits(pbTable.get()) ||
        !parchive->m_toc.FEntriesFitFile(pbTable.get(), cbFile))
        return FASTK_BadArchive;
    if (parchive->m_toc.FHasPackedBlocks(pbTable.get()))
        return FASTK_Unsupported;
    if (!FRegisterEntries(parchive, pbTable.get()))
        return FASTK_Failed;
    return FASTK_Ok;
}

// Entries gone, file closed, callback with the final status (lock left), and
// the reference held since creation dropped.
void FinishArchive(CFaArchive *parchive)
{
    RemoveEntries(parchive);
    if (parchive->m_fd >= 0) {
        close(parchive->m_fd);
        parchive->m_fd = -1;
    }
    delete parchive->m_pdsar;
    parchive->m_pdsar = nullptr;
    parchive->m_state = kstateArchiveDone;
    if (parchive->m_pfnComplete) {
        PFaLock()->Leave();
        parchive->m_pfnComplete(parchive, parchive->m_status, parchive->m_pvUser);
        PFaLock()->Enter();
    }
    ReleaseObjectRef(parchive);
}

// Its entries go at once; the file stays open while files inside are open.
void RequestUnmount(CFaArchive *parchive)
{
    if (parchive->m_state >= kstateArchiveUnmounting)
        return;
    parchive->m_fCloseRequested = 1;
    if (parchive->m_cUser > 0) {
        RemoveEntries(parchive);
        parchive->m_state = kstateArchiveUnmounting;
        return;
    }
    FinishArchive(parchive);
}

} // namespace

void CFaArchive::Abandon(SFaLockFrame *pframe)
{
    (void)pframe;
    RequestUnmount(this);
}

void FaArchiveAddUser(CFaArchive *parchive)
{
    ++parchive->m_cUser;
    parchive->m_cRefInternal.fetch_add(1);
}

void FaArchiveDropUser(CFaArchive *parchive)
{
    if (--parchive->m_cUser == 0 && parchive->m_state == kstateArchiveUnmounting)
        FinishArchive(parchive);
    ReleaseObjectRef(parchive);
}

SFaFileInArchive *PFaFindArchiveFile(const char *pszBelowRoot)
{
    // Names inside archives are digested in their normal form: lower case
    // with "\" between folders.
    char szName[kcchFaPath];
    if (!pszBelowRoot || std::strlen(pszBelowRoot) >= sizeof(szName))
        return nullptr;
    std::strcpy(szName, pszBelowRoot);
    FaNormalisePath(szName, true);
    uint8_t abDigest[kcbArchiveDigest];
    ArchiveNameDigest(szName, abDigest);
    const uint32_t hash = ArchiveDigestHash(abDigest);
    for (SFaFileInArchive *pfia = s_apfiaBucket[hash % kcFaNameBucket]; pfia; pfia = pfia->pfiaNextInBucket) {
        if (pfia->hash == hash && CompareDigest(pfia->abDigest, abDigest) == 0)
            return pfia;
    }
    return nullptr;
}

int32_t CFaMgr::MountArchive(CFaArchive **pparchive, bool fWait, const char *pszPath, int64_t usDeadline,
                             int32_t priority, void (*pfnComplete)(CFaArchive *, int32_t, void *),
                             void *pvUser)
{
    (void)fWait;
    if (!pparchive)
        return FASTK_BadArgument;
    PFaLock()->Enter();
    auto *parchive = new CFaArchive;
    parchive->m_pfnComplete = pfnComplete;
    parchive->m_pvUser = pvUser;
    parchive->m_usDeadline = FaDeadline(usDeadline);
    parchive->m_priority = priority == -1 ? kFaPriorityDefault : priority;
    if (*pparchive)
        ReleaseHandleLocked(*pparchive);
    *pparchive = parchive;
    parchive->m_cRefHandle = 1;
    parchive->m_cRefInternal = 1; // until the archive is done

    if (!pszPath) {
        parchive->m_status = FASTK_BadArgument;
    } else if (CArchiveMgr::PszBelowRoot(kiArchiveRoot, pszPath)) {
        // An archive inside an archive.
        parchive->m_status = FASTK_Unsupported;
    } else {
        char szHost[kcchFaPath];
        FaPlatformPath(pszPath, szHost, sizeof(szHost));
        // Non-blocking, so that a named pipe or a device in the archive folder
        // cannot stall the open; only a regular file is mounted.
        parchive->m_fd = open(szHost, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (parchive->m_fd < 0)
            parchive->m_status = FastkOfPathErrno(errno);
        else if (!FFaStatOfFd(parchive->m_fd, &parchive->m_stat))
            parchive->m_status = FASTK_BadFile;
        else if (!(parchive->m_stat.mode & kgrfFaModeFile))
            parchive->m_status = FASTK_BadArchive;
        else
            parchive->m_status = MountOpenFile(parchive);
    }

    const int32_t status = parchive->m_status;
    if (status == FASTK_Ok) {
        parchive->m_state = kstateArchiveMounted;
        if (pfnComplete) {
            PFaLock()->Leave();
            pfnComplete(parchive, status, pvUser);
            PFaLock()->Enter();
        }
    } else {
        FinishArchive(parchive);
    }
    PFaLock()->Leave();
    return status;
}

int32_t CFaMgr::ArchiveStatus(CFaArchive *parchive, bool fWait)
{
    (void)fWait;
    if (!parchive)
        return FASTK_BadFile;
    PFaLock()->Enter();
    const int32_t status = parchive->m_status;
    PFaLock()->Leave();
    return status;
}

bool CFaMgr::UnmountArchive(CFaArchive *parchive, bool fWait)
{
    (void)fWait;
    if (!parchive)
        return false;
    PFaLock()->Enter();
    // The handle keeps the record alive through the internal release.
    RequestUnmount(parchive);
    const bool fOpen = parchive->m_state < kstateArchiveDone;
    PFaLock()->Leave();
    return fOpen;
}
