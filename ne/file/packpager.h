#pragma once

#include "ne/core/ary.h"
#include "ne/core/slotheap.h"

#include <cstdint>
#include <unordered_map>

class CPackReq;
class CPackTicket;
struct CPackReqEntry;

// A context pack loads run in: the value it was made with and its loads, none at first.
class CPackLoadCtx
{
public:
    explicit CPackLoadCtx(int32_t value) : m_value(value) {}
    int32_t m_value;
    CAry<CPackTicket *> m_arypticket; // not counted
};

// The pack pager: merges the pack requests of the game into one ordered set of wanted
// packs, bounded per kind, and turns the difference from what it holds into pack tickets.
// One global object; main thread.
class CPackPager
{
public:
    CPackPager();
    ~CPackPager();
    CPackPager(const CPackPager &) = delete;
    CPackPager &operator=(const CPackPager &) = delete;

    // Lists the request at its place (higher class first, then lower priority, then
    // older); nothing when listed already.
    void InsertReq(CPackReq *preq);
    void RemoveReq(CPackReq *preq);
    // Appends {hash, kind, expected state 6} and returns its index; -1 for hash -1, a kind
    // past 35 or a locked request.
    int32_t AddReqEntry(CPackReq *preq, uint64_t hashPack, int kind);
    // The same, but a hash already listed answers its index and adds nothing.
    int32_t AddReqEntryUnique(CPackReq *preq, uint64_t hashPack, int kind);
    void ClearReqEntries(CPackReq *preq);
    void ResetReqEntries(CPackReq *preq);
    void SetReqState(CPackReq *preq, uint8_t mode);
    // Sets entry i's expected state to 3 or 6; other values are ignored.
    void SetEntryMode(CPackReq *preq, int32_t i, int32_t state);

    // Kind masks with counted bits: blocked kinds are never wanted and their unwanted
    // packs unload; keep-only kinds are kept when loaded but never loaded anew. A blocked
    // bit also takes a keep-only reference.
    void AcquireWantBits(uint64_t grfKind);
    void ReleaseWantBits(uint64_t grfKind);
    void AcquireSubBits(uint64_t grfKind);
    void ReleaseSubBits(uint64_t grfKind);

    // Forgets the packs whose load failed, so they are wanted again; done on
    // world changes.
    void FlushDeferred();
    // Remembers a pack whose load failed; it is not wanted again until the
    // next flush.
    void AddFailed(uint64_t hashPack);

    // The pass, when a request or a mask changed.
    void Update() { Process(); }
    void Process();
    // Steers a held node's pack to a public state, through its ticket.
    void SteerEntry(CPackReqEntry *pnode, int32_t state);
    // Drops every held node and its references (tests and shutdown).
    void ReleaseHeld();

    uint8_t m_fDirty = 0;           // a pass is due
    uint8_t m_fForce = 0;           // a pass is due because a mask changed
    CPackReq *m_preqHead = nullptr; // the ordered, listed requests
    CPackReq *m_preqTail = nullptr;
    CPackReqEntry *m_pnodeHead = nullptr; // held packs, the wanted order first
    CPackReqEntry *m_pnodeTail = nullptr;
    std::unordered_map<uint64_t, CPackReqEntry *> m_mpnode; // held nodes by pack name hash
    CAry<uint64_t> m_aryhashFailed;                         // pack name hashes, each once
    uint64_t m_grfBlock = 0;
    uint64_t m_grfKeepOnly = 0;
    uint64_t m_grfUnload = 0;
    int32_t m_acBlock[64] = {};
    int32_t m_acKeepOnly[64] = {};
    CAry<uint64_t> m_aryhashSpawn; // keep-only packs that are still spawned
    CSlotHeap m_slotheapPage;      // "CPackPager::m_slotheapPage"
    memk m_memk = MEMK_PackPager;  // what its records are charged to
    CPackLoadCtx m_ctxLoad{kPackLoadCtxPager};
    int32_t m_cLimit = 255;           // the pager's limit
    memk m_memkLoad = MEMK_PackPager; // what its loads are charged to
    static constexpr int32_t kPackLoadCtxPager = 76;

private:
    void SetDirtyIfListed(const CPackReq *preq);
    void NodeFree(CPackReqEntry *pnode);
};

extern CPackPager g_packpager;

// The pager's deadline callback: the kind's default I/O deadline and priority.
void PackPagerDeadline(CPackTicket *pticket, int64_t usNow, void *pvUser, int64_t *pusDeadline,
                       int32_t *ppriority);
