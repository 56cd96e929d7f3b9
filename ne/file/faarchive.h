#pragma once

#include "ne/file/archivetoc.h"
#include "ne/file/famgr.h"

#include <cstdint>

class CDsarIndex;

// A mounted archive of the file access manager and the name table of the
// files inside the mounted archives. Everything here is guarded by the file
// access manager's global lock.

constexpr int kcFaNameBucket = 1021;

// One registered file of an archive. The slot heap's free-list link is the
// first word.
struct SFaFileInArchive
{
    void *pvFreeLink;
    CFaArchive *parchive;
    SFaFileInArchive *pfiaNextOfArchive;
    SFaFileInArchive *pfiaNextInBucket;
    uint64_t ib; // the file's first byte in the archive
    uint8_t abDigest[kcbArchiveDigest];
    uint32_t hash;
    uint32_t cb;
};

// Mount states: 0 opening, 1 header, 2 table, 3 mounted, 4 unmounting,
// 5 closing, 6 done.
constexpr uint8_t kstateArchiveMounted = 3;
constexpr uint8_t kstateArchiveUnmounting = 4;
constexpr uint8_t kstateArchiveDone = 6;

class CFaArchive final : public CFaObject
{
public:
    // Unmounts once the last handle has gone.
    void Abandon(SFaLockFrame *pframe) override;

    void (*m_pfnComplete)(CFaArchive *, int32_t, void *) = nullptr;
    void *m_pvUser = nullptr;
    int64_t m_usDeadline = 0;
    SFaFileInArchive *m_pfiaHead = nullptr; // this archive's registered entries
    int m_fd = -1;                          // the archive file on the host
    CDsarIndex *m_pdsar = nullptr;          // set when the file is a container
    SFaStat m_stat = {};                    // the archive file's status record
    CArchiveToc m_toc = {};
    int32_t m_status = FASTK_Pending; // the mount status
    int32_t m_priority = kFaPriorityDefault;
    int32_t m_cUser = 0; // open files inside; the file closes after the last
    uint8_t m_state = 0;
    uint8_t m_fCloseRequested = 0;
};

// The entry of a path below the archive root (the root and one separator
// already removed), looked up in its normal form; null when no mounted archive holds it. Later mounts hide
// earlier ones.
SFaFileInArchive *PFaFindArchiveFile(const char *pszBelowRoot);

// An open file inside the archive keeps its file open until it closes.
void FaArchiveAddUser(CFaArchive *parchive);
void FaArchiveDropUser(CFaArchive *parchive);

// The host's status of an open file as the file layer's record; false on error.
bool FFaStatOfFd(int fd, SFaStat *pstat);
// The host's status of a path (host spelling); false with errno set on error.
bool FFaStatOfPath(const char *pszHost, SFaStat *pstat);
// The status of a failed path call (open, status, making a folder) by errno.
int32_t FastkOfPathErrno(int err);
