#pragma once

#include "ne/core/ary.h"
#include "ne/core/slotheap.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CPack;
class CPackPager;
class CPackTicket;

// The pools of the pack requests and of the pager's held-pack nodes, built before main so
// that the first request of start-up can be taken. Main thread.
constexpr int kcbPackReq = 96;      // a CPackReq record
constexpr int kcbPackReqEntry = 48; // a CPackReqEntry held node

extern CSlotHeap g_slotheapPackReq;      // "CPackReq"
extern CSlotHeap g_slotheapPackReqEntry; // "CPackReqEntry"

constexpr int32_t kcidPackReq = 534;

// One pack a request wants.
struct SPackReqEntry
{
    uint64_t hashPack;
    uint8_t kind;          // 0 to 35
    uint8_t stateExpected; // 3 or 6
    uint16_t wSpare;
    int32_t nSpare; // 0xffff when added
};

// What one owner (the world, the sound layer, a mission) wants loaded: a list of packs,
// ordered among the pager's requests by class, priority and age. Counted; records from
// the pool "CPackReq". Main thread.
class CPackReq : public CBasic
{
public:
    CPackReq(int32_t classReq, float priority);
    // Unlists the request and frees its entries.
    ~CPackReq() override;
    QM_CLASS_IDENTITY(kcidPackReq)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // The index of the entry naming the pack, or -1.
    int32_t FindEntry(uint64_t hashPack) const;
    // The public state of entry i's pack; 0 when it has none.
    int32_t EntryPackLoaded(int32_t i) const;
    // Listed, and every entry's pack is in its expected state with no ticket steering it;
    // a request without entries counts as done.
    bool FAllEntriesLoaded() const;
    // Listed, and some entry's pack is being steered.
    bool FHasLoadingEntries() const;

    CPackReq *m_preqNext = nullptr;
    CPackReq *m_preqPrev = nullptr;
    CAry<SPackReqEntry> m_aryentry;
    float m_priority;
    int32_t m_serial;
    int32_t m_class; // higher classes come first
    uint8_t m_fListed = 0;
    uint8_t m_fLocked = 0; // while set, no entry is added
    uint8_t m_mode = 0;    // 0 all or nothing, 1 partial
};

// A new request (one reference, the caller's); null when the pool cannot grow.
CPackReq *PPackReqNew(CPackPager *ppager, int32_t classReq, float priority);

// A pack the pager holds for its requests: the entry, the pack (one reference) and the
// ticket steering it (one reference, or null).
struct CPackReqEntry
{
    CPackReqEntry *pNext;
    CPackReqEntry *pPrev;
    SPackReqEntry entry;
    CPack *ppack;
    CPackTicket *pticket;
};
static_assert(sizeof(CPackReqEntry) == kcbPackReqEntry);
