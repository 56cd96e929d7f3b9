#pragma once

#include "ne/core/platform_thread.h"
#include "ne/file/texman_manifest.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class CTexman;
class CFaFile;
class CFaOp;

// Read kinds.
constexpr uint8_t kreadkTexmanManifest = 0;
constexpr uint8_t kreadkTexmanTextureHead = 1;
constexpr uint8_t kreadkTexmanTextureMips = 2;
constexpr uint8_t kreadkTexmanMeshData = 3;
constexpr uint8_t kreadkTexmanMeshHead = 4;

// Read states.
constexpr uint8_t kreadsTexmanOpening = 0;
constexpr uint8_t kreadsTexmanReading = 1;
constexpr uint8_t kreadsTexmanUploading = 2;
constexpr uint8_t kreadsTexmanDone = 3;
constexpr uint8_t kreadsTexmanFailed = 4;

// One read in flight.
struct STexmanRead
{
    uint64_t keyOwner = ~0ull; // the pack hash of a manifest read
    uint64_t ibFile = ~0ull;
    uint64_t cb = ~0ull;
    uint8_t *pb = nullptr;
    uint16_t itex = 0;
    uint8_t skipTarget = 255;
    uint8_t fUrgent = 0;
    uint16_t imesh = 0;
    uint8_t step = 255;
    uint64_t hashFile = 0;
    uint8_t state = kreadsTexmanOpening;
    uint32_t frameState = 0;
    int64_t stamp = 0;
    uint8_t kind = 255;
    CFaFile *pfile = nullptr; // owned by the file-handle cache
    CFaOp *pop = nullptr;
    uint8_t fOwnsBuffer = 0;
    uint8_t fChunked = 0; // holds the chunked reader
    // The mip copy job of a texture read while it runs (state 2); owned by the read.
    struct STexmanMipCopy *pcopy = nullptr;
};

// The manager's reads: the active records, the chunked manifest reader, the
// file-handle cache and the thread that closes expired handles. Main thread,
// except the close queue, which the lock guards.
class CTexmanReadSet
{
public:
    static constexpr uint64_t s_cbChunk = 0x100000;
    static constexpr int s_cCloseMax = 32;
    static constexpr int32_t s_ttlHandle = 5;

    CTexmanReadSet();
    ~CTexmanReadSet();
    CTexmanReadSet(const CTexmanReadSet &) = delete;
    CTexmanReadSet &operator=(const CTexmanReadSet &) = delete;

    bool StartRead(CTexman *ptexman, uint8_t kind, uint64_t hashFile, const char *pszPath, const STexmanRead &req);
    void PollReads(CTexman *ptexman);
    void AgeFileHandles();
    bool FManifestActive(uint64_t hashPack) const;
    bool FManifestPending() const;
    int CActive() const { return int(m_apread.size()); }

    void StartCloseThread();
    // Wakes and joins the close thread after handing it every cached handle.
    void Shutdown();

    struct SHandle
    {
        CFaFile *pfile;
        int32_t ttl;
    };
    std::unordered_map<uint64_t, SHandle> m_mphashhandle;
    std::vector<STexmanRead *> m_apread;

    // The close queue, shared with the close thread.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<CFaFile *> m_apfileClose;
    bool m_fQuit = false;
    ksd::Platform::Thread m_threadClose; // "CloseTextures", from its thread preset
    bool m_fCloseStarted = false;
    int m_cClosed = 0; // handles the thread released (tests)

private:
    bool FPoll(CTexman *ptexman, STexmanRead *pread);
    void SetState(CTexman *ptexman, STexmanRead *pread, uint8_t state);
    void IssueChunk(STexmanRead *pread);
    // Starts the mip copy of a finished texture read as a job; false when there is nothing to copy.
    bool FStartMipCopy(CTexman *ptexman, STexmanRead *pread);
    // True once the read's mip copy has finished (and its job is freed).
    bool FMipCopyDone(STexmanRead *pread, bool fWait);
    void StepManifest(CTexman *ptexman, STexmanRead *pread);
    void CloseLoop();

    // The chunked reader of the one manifest read at a time.
    CTexmanManifestParser m_parser;
    bool m_fManifestBusy = false;
    uint8_t *m_apbRing[3] = {};
    int m_iRing = 0;
    uint64_t m_ibNextChunk = 0;
    uint64_t m_cbChunkInFlight = 0;
};
