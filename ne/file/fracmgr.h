#pragma once

#include "ne/file/famgr.h"

#include <cstdint>
#include <vector>

class CFrac;
class CFaFile;
class CRamFile;
class CRamRead;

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
    static constexpr int32_t s_stateOpen = 1;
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
};

// The read-ahead manager: the pool of chunk buffers that movie and streamed
// sound reads fill ahead of their play position, shared among the open
// streams by their rates and buffering targets. One global object.
class CFracMgr
{
public:
    static constexpr int s_cchunk = 96;
    static constexpr int64_t s_cbChunk = 262144;
    static constexpr uint8_t s_fRecomputeShares = 4;
    static constexpr uint8_t s_fReclaim = 8;
    static constexpr uint8_t s_fHandOut = 0x10;

    ~CFracMgr();

    // Start-up phase 2: the chunk pool; streams cannot be opened before.
    void Init();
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

    uint8_t m_grf = 0;
    uint8_t m_fInit = 0;
    std::vector<CFrac *> m_apfracActive; // in the order they became active
    CFracChunk *m_pchunkFreeHead = nullptr;
    CFracChunk *m_pchunkFreeTail = nullptr;
    int m_cchunkFree = 0;
};

extern CFracMgr g_fracmgr;
