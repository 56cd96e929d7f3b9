#pragma once

#include "ne/file/packformat.h"

#include <cstdint>
#include <cstring>

class CPackHeader;

// A pack's table of contents as read into its cache block, used in place once its
// pointers are fixed. Allocated aligned 16 from the default heap.
struct SPackTocBlock
{
    enum : int32_t
    {
        kEmpty = 0,
        kReading = 1,
        kLoaded = 2,
    };

    int32_t state;
    int32_t cb; // the whole block
    CPackHeader *pheader;
    SPackTocBlock *pNextIdle;
    SPackTocBlock *pPrevIdle;
    uint32_t cbToc; // the TOC bytes that follow
    uint32_t uSpare;
    alignas(16) uint8_t abToc[1];

    uint8_t *PbToc() { return abToc; }
};

// The TOC as the loader reads it once its pointers are fixed.
struct SPackTocView
{
    SPackSection *asection;
    int32_t csection;
    SPackFixup *afixup;
    int32_t cfixup;
    uint8_t *pbGroups; // 12-byte object groups, null when there are none
    int32_t cgroup;
};

// Turns the TOC's three zero words into the addresses of its record arrays and every
// section's fix-up index into its first record's address. The TOC is outside input: false
// when its counts do not fit its size, a section's fix-up run lies outside the records,
// or the sections are not in ascending, non-overlapping offset order.
struct CPackToc
{
    static bool FixPointers(SPackTocBlock *pblock);
};
// The record arrays of a fixed TOC.
SPackTocView PackTocView(SPackTocBlock *pblock);

// The address of an offset of the pack's offset space: the memory of the section that
// holds it, or null when none does or that section has no memory. *pisectionCursor, when
// given, remembers the section found and is tried first next time.
void *PackOffsetToAddress(SPackSection *asection, int32_t csection, int64_t offset, int32_t *pisectionCursor);

// A pack file's 184 header bytes as read, kept between loads of the pack. Pooled; the
// cache holds one reference while the record is listed. Main thread.
class CPackHeader
{
public:
    enum : int32_t
    {
        kNew = 0,
        kReading = 1,
        kFailed = 2,
        kValid = 3,
    };

    int16_t Kind() const { return Read<int16_t>(6); }
    int32_t TocOffset() const { return Read<int32_t>(24); }
    uint32_t TocSize() const { return Read<uint32_t>(28); }
    uint32_t DataOffset() const { return Read<uint32_t>(40); }
    uint32_t DataSize() const { return Read<uint32_t>(44); }

    // Takes a reference; a record only the cache held leaves the idle lists.
    void AddRef();
    // Drops a reference: the last outside one leaves the record idle (or frees it, for a
    // failed record and for kinds 5 and 13); the cache's own frees it.
    void Release();
    // Marks the record failed: its TOC block is freed and its bytes zeroed (kind -1).
    void Reset();

    uint8_t ab[kcbPackHeader]; // the file's header bytes
    CPackHeader *pNextBucket;
    CPackHeader *pPrevBucket;
    CPackHeader *pNextIdle;
    CPackHeader *pPrevIdle;
    SPackTocBlock *ptoc; // null when none
    uint64_t key;        // the pack's name hash
    uint32_t hash;       // key XOR key >> 32
    int32_t state;
    int32_t cRef;

private:
    template <typename T> T Read(int ib) const
    {
        T t;
        std::memcpy(&t, ab + ib, sizeof(T));
        return t;
    }
};

// The record of the key, or a new one (state new, held by the cache alone, idle). Null
// only when no slot can be had.
CPackHeader *PPackHeaderFindOrCreate(uint64_t key);
// The record of the key, or null.
CPackHeader *PPackHeaderFind(uint64_t key);
// Frees every record and TOC block (tests and shutdown).
void PackHeaderCacheClear();

// The TOC cache: blocks under a byte budget, those of idle headers evictable, oldest first.
class CPackTocCache
{
public:
    static constexpr int32_t s_cbLimit = 2097152;

    // The header's TOC block, made empty for its TOC size when it has none; null when
    // it cannot be allocated.
    SPackTocBlock *PBlockFor(CPackHeader *pheader);
    void Free(SPackTocBlock *pblock);
    void IdleAppend(SPackTocBlock *pblock);
    void IdleRemove(SPackTocBlock *pblock);

    int32_t m_cbInUse = 0;
    SPackTocBlock *m_pblockIdleHead = nullptr; // oldest
    SPackTocBlock *m_pblockIdleTail = nullptr;
};

extern CPackTocCache g_packtoccache;
