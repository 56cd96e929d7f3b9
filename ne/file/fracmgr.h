#pragma once

#include "ne/core/staticlock.h"
#include "ne/file/famgr.h"

#include <cstdint>
#include <vector>

class CFrac;
class CFaFile;
class CRamFile;
class CRamRead;
class CFaOp;
struct SFaLockFrame;

using PFNFRACCALLBACK = void (*)(CFrac *pfrac, int32_t stat, void *pvUser);

// One buffer of the read-ahead pool, free or in one stream's ring.
struct CFracChunk
{
    static constexpr uint8_t s_fIssuing = 1;
    static constexpr uint8_t s_fInFlight = 2;
    static constexpr uint8_t s_fLocked = 4;
    static constexpr uint8_t s_fLockedTwice = 8;

    CFracChunk *m_pchunkNext = nullptr;
    CFracChunk *m_pchunkPrev = nullptr;
    int64_t m_ibFile = 0; // the chunk's first byte in the file
    uint8_t *m_pb = nullptr;
    CFrac *m_pfracOwner = nullptr;
    int32_t m_iRing = -1; // the chunk covers start + index x chunk size onward; -1 while free
    int32_t m_cb = 0;
    uint8_t m_fLoaded = 0;
    int32_t m_grf = 0; // 0: idle, may be re-aimed or given back
};

// The client's description of a stream; the defaults mean "not given".
struct CFracDesc
{
    int64_t m_ibStart = -1;
    int64_t m_ibEnd = -1;
    float m_secMin = -1.0f;
    float m_secMax = -1.0f;
    int32_t m_cchunkMin = -1;
    int32_t m_cchunkMax = -1;
    uint8_t m_fLoop = 0;
    PFNFRACCALLBACK m_pfnCallback = nullptr;
    void *m_pvUser = nullptr;
    int32_t m_priority = kFaPriorityDefault;
};

// A read-ahead stream: keeps the bytes just ahead of its position in chunks
// of the shared pool.
class CFrac : public CFaObject
{
public:
    // States: 0 opening, 1 open, 2 draining, 3 closing the file, 4 closed.
    static constexpr int32_t s_stateOpening = 0;
    static constexpr int32_t s_stateOpen = 1;
    static constexpr int32_t s_stateDraining = 2;
    static constexpr int32_t s_stateClosingFile = 3;
    static constexpr int32_t s_stateClosed = 4;
    static constexpr uint8_t s_fClientRead = 2; // second flags

    // One of the two reads a stream may have in flight.
    struct SSlot
    {
        CFracChunk *pchunk = nullptr;
        CFaOp *pop = nullptr;
        CRamRead *pread = nullptr;
        uint8_t fCancel = 0;
    };

    ~CFrac() override;
    // Back to the "CFrac" slot heap.
    void Recycle() override;
    // The client's handle went while the stream lives on: closing is requested.
    void Abandon(SFaLockFrame *pframe) override;

    // While opening, or open with fewer contiguous loaded bytes ahead than needed.
    bool FBuffering();
    // An error, closing requested, draining or closed, or at the end of a stream that does not loop.
    bool FEndOrFailed();
    int64_t Position(bool *pfAtEnd);
    bool FEndOrFailedLocked() const;
    static constexpr uint8_t s_fActive = 2;
    static constexpr uint8_t s_fService = 4;
    static constexpr uint8_t s_fNeeds = 8;
    static constexpr uint8_t s_fSurplus = 0x10;
    static constexpr uint8_t s_fClosingRequested = 1; // second flags

    // Needed bytes and the minimum and maximum chunk counts from the range,
    // the rate and the description.
    void ComputeLimits();
    // The ring index of a position: its chunk within the range.
    int32_t IdxOf(int64_t ibPos) const { return int32_t((ibPos - m_desc.m_ibStart) / 262144); }
    // When the read of the chunk [ibFirst, ibEnd) is due on the file-system
    // clock: once the position, moving at the rate, comes within the needed
    // bytes of it; at once when it holds the position or there is no rate.
    int64_t ChunkDeadline(int64_t ibFirst, int64_t ibEnd) const;

    CFracChunk *m_pchunkHead = nullptr;
    CFracChunk *m_pchunkTail = nullptr;
    CFracDesc m_desc;
    int64_t m_cbFile = -1;
    int64_t m_ibPos = 0;
    int64_t m_cbNeeded = 0; // the ready threshold
    int32_t m_stat = 0;
    int32_t m_state = -1;
    int32_t m_cchunkRange = 0;
    int32_t m_rate = -1; // bytes per second; -1: not given
    float m_score = 0.0f;
    int32_t m_cchunkMin = 0;
    int32_t m_cchunkMax = 0;
    int32_t m_cchunkHeld = 0;
    int32_t m_cchunkShare = 0;
    int32_t m_cchunkSharePrev = 0;
    uint8_t m_grf = 0;
    uint8_t m_grf2 = 0;

    CFaFile *m_pfile = nullptr;     // a file on disk, one handle reference
    CRamFile *m_pramfile = nullptr; // or a file held in memory
    SSlot m_aslot[2];
    int64_t m_ibSeek = 0;     // a seek made while opening
    int32_t m_originSeek = 0; // its origin
    int32_t m_statePublic = 0;
    int32_t m_cBusy = 0; // operations driving the stream now
    char m_szPath[256] = {};
};

// What CFracMgr::GetInfo tells of a stream.
struct CFracInfo
{
    int32_t m_stat;
    int32_t m_statePublic;
    bool m_fAtEnd;
    int64_t m_ibPos;
    int64_t m_ibStart;
    int64_t m_ibEnd;
    int64_t m_cbFile;
    int64_t m_cbLoaded;    // contiguous from the position
    int64_t m_cbLoadedMin; // of those, in the first minimum-chunks chunks
};

// The read-ahead manager: the pool of chunk buffers that movie and streamed
// sound reads fill ahead of their play position, shared among the open
// streams by their rates and buffering targets. One global object.
class CFracMgr
{
public:
    static constexpr int s_cchunk = 96;
    static constexpr int64_t s_cbChunk = 262144;
    static constexpr uint8_t s_fUpdating = 1;
    static constexpr uint8_t s_fUpdateAgain = 2;
    static constexpr uint8_t s_fRecomputeShares = 4;
    static constexpr uint8_t s_fReclaim = 8;
    static constexpr uint8_t s_fHandOut = 0x10;

    ~CFracMgr();

    // Start-up phase 2: the chunk pool; streams cannot be opened before.
    void Init();

    // Streams. Every operation takes the manager's lock, leaves it around file-layer calls and
    // callbacks, and ends with the update loop. Any thread.
    int32_t Open(CFrac **ppfrac, bool fWait, const char *pszPath, int32_t rate, const CFracDesc *pdesc);
    int32_t Read(CFrac *pfrac, bool fWait, int64_t cbMin, int64_t cbMax, void *pvDest, int64_t *pcbRead,
                 bool *pfAtEnd);
    int32_t LockChunk(CFrac *pfrac, int32_t grf, CFracChunk **ppchunk, int64_t *pcb, const uint8_t **ppb,
                      bool *pfAtEnd);
    void UnlockChunk(CFrac *pfrac, CFracChunk *pchunk);
    int32_t Seek(CFrac *pfrac, bool fWait, int64_t ib, int32_t origin, int64_t *pibPos);
    int32_t WaitOpen(CFrac *pfrac, bool fWait);
    int32_t WaitOpenSize(CFrac *pfrac, bool fWait, int64_t *pcb);
    int32_t WaitOpenRawSize(CFrac *pfrac, bool fWait, int64_t *pcb);
    static int64_t ChunkOffset(const CFracChunk *pchunk) { return pchunk->m_ibFile; }
    void GetInfo(CFrac *pfrac, CFracInfo *pinfo);
    void SetRate(CFrac *pfrac, int32_t rate);
    void SetLoop(CFrac *pfrac, bool fLoop);
    void SetPriority(CFrac *pfrac, int32_t priority);

    // The re-entrant update: shares, reclaiming, handing out and service. Under the lock.
    void Update();
    // Issues, refreshes and cancels the stream's chunk reads; urgent waits for the head's read.
    void Service(CFrac *pfrac, bool fUrgent);
    // Completion of a chunk read.
    void OnChunkRead(CFracChunk *pchunk, int32_t stat);
    void SetState(CFrac *pfrac, int32_t state, bool fWait);
    void Drive(CFrac *pfrac, bool fWait);
    void OnOpenDone(CFrac *pfrac, int32_t stat, bool fClosed);
    // Chunks in the pool, free or held (tests).
    int CChunkTotal() const;

    CStaticLock *PLock();
    bool FInitialised() const { return m_fInit != 0; }

    // Divides the pool among the active streams: each gets what its needed
    // bytes ask for within its limits; an oversubscribed pool is trimmed
    // from the streams with the most to spare, spare chunks go to the
    // streams whose share holds the fewest seconds.
    void ComputeShares();

    // Free chunks go to the streams below their shares, the one holding the
    // smallest part of its share first, each aimed at the next index its
    // ring lacks after the position.
    void HandOutChunks();
    // Streams above their shares give back idle chunks from the far end of
    // their rings.
    void ReclaimChunks();
    // After the position moved: the chunk nearest ahead of it becomes the
    // ring's head, the chunks before it move to the tail.
    void Realign(CFrac *pfrac);
    // A read ended or a client unlocked: an idle chunk of a stream above its
    // share can be reclaimed.
    void ClearChunkFlags(CFracChunk *pchunk, int32_t grf);

    void AddActive(CFrac *pfrac);
    void RemoveActive(CFrac *pfrac);

    // At the tail of the free list.
    void AppendFree(CFracChunk *pchunk);

    // What CallSlotRequest does with a slot's request, the lock left around it.
    static constexpr int s_opWait = 0;
    static constexpr int s_opCancel = 1;
    static constexpr int s_opDeadline = 2;
    static constexpr int s_opPriority = 3;
    void CallSlotRequest(const CFrac::SSlot &slot, int op, bool fWait, int64_t usDeadline, int32_t priority);
    void Fail(CFrac *pfrac, int32_t stat);
    void OnOpened(CFrac *pfrac);
    void Drain(CFrac *pfrac, bool fWait);
    int32_t ReadDirect(CFrac *pfrac, int64_t ib, int64_t cb, void *pv);
    int32_t WaitOpenLocked(CFrac *pfrac, bool fWait);
    void IssueRead(CFrac *pfrac, CFrac::SSlot *pslot, CFracChunk *pchunk, bool fWait);
    int64_t CbLoadedAhead(const CFrac *pfrac, int cchunkMax) const;
    void AimAt(CFrac *pfrac, CFracChunk *pchunk, int32_t iRing);

    uint8_t m_grf = 0;
    uint8_t m_fInit = 0;
    std::vector<CFrac *> m_apfracActive; // in the order they became active
    CFracChunk *m_pchunkFreeHead = nullptr;
    CFracChunk *m_pchunkFreeTail = nullptr;
    int m_cchunkFree = 0;
};

extern CFracMgr g_fracmgr;

// Leaves the manager's lock for a call into the file layer or a client callback, and takes
// it again.
class CFracUnlocked
{
public:
    CFracUnlocked() { g_fracmgr.PLock()->Leave(); }
    ~CFracUnlocked() { g_fracmgr.PLock()->Enter(); }
    CFracUnlocked(const CFracUnlocked &) = delete;
    CFracUnlocked &operator=(const CFracUnlocked &) = delete;
};
