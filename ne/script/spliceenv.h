#pragma once

#include "ne/script/splicetype.h"
#include "ne/script/valuereleaselist.h"

#include <cstdint>

class CBasic;
class COft;
class CSpliceEnv;
class CSpliceThread;
struct SKeyedRow;
struct SPropertyDesc;

// What the engine asks of a script class so far: its member names and the
// engine-to-script callbacks it answers. The compiled classes fill the
// callback entry from their members; until the virtual machine lands,
// natives and tests supply it directly.
using PfnSpliceCallback = void (*)(CBasic *pobj, int32_t evid, int cArg, const void *const *apvArg,
                                   void *pvResult);
// A class's spawn function, run with the new object and its owner.
using PfnSpliceSpawn = void (*)(CBasic *pobj, CBasic *pbasicOwner);

// One variable of a script class: where it lives in an environment's local storage.
struct SSpliceMember
{
    uint64_t hashName;
    int32_t ib;      // offset in local storage; negative: no storage
    splicetype type; // -1: untyped
    uint8_t nMember; // 0: none
};

struct SpliceClass
{
    const uint64_t *m_amemberHash = nullptr; // HashName of each member's name
    int32_t m_cMember = 0;
    PfnSpliceCallback m_pfnCallback = nullptr; // null: the class answers no callback
    const SPropertyDesc *m_apdesc = nullptr;   // the property descriptors, object variables first
    int32_t m_cdesc = 0;
    // The variables: entry 0 stands for the self pointer at offset 0 and is never
    // materialised. Local storage starts as a copy of the image.
    const SSpliceMember *m_amember = nullptr;
    int32_t m_cmember = 0;
    const uint8_t *m_pbImage = nullptr;
    uint32_t m_cbImage = 0;
    const uint64_t *m_atag = nullptr; // interface tags
    int32_t m_ctag = 0;
    const SKeyedRow *m_akeyedRow = nullptr; // the keyed entry lists that scripts look up
    int32_t m_ckeyedRow = 0;

    int CountEntriesOfKind(int32_t kind) const;

    // True when every member is "OnApplyProps", "OnSpawn" or "OnPostSpawn"
    // (also for a class without members).
    bool FHasOnlySpawnHandlers() const;
};

// The storage of a Proc value: code address, a word copied along, and the counted
// environment it closes over. A null code address is a null Proc.
struct CLambda
{
    const uint8_t *pbCode;
    uint64_t word;
    CSpliceEnv *penv;

    void CopyFrom(const CLambda &lam);
    // Retains the new environment before releasing the old.
    void Assign(const CLambda &lam);
    void Clear();
    void Retain() const;
    void Release() const;
};
static_assert(sizeof(CLambda) == kcbSpliceProc);

// Storage for the variables of a script class instance bound to an engine object, or for
// the locals of a scope. Counted, chained to its enclosing environment through a counted
// parent, and traced by the collector, which breaks the cycles closures make. Records come
// from the "CSpliceEnv" slot heap and link into the root or the candidate list by slot
// index (0: none). Main thread; no lock.
class CSpliceEnv
{
public:
    static constexpr uint8_t kgrfRoot = 1; // in the root list
    static constexpr uint8_t kgrfDead = 2; // torn down

    // Local storage of cb bytes (kept when cb is 0) starting from the image, with the
    // class's members materialised and the counted ones registered.
    void AllocLocals(uint32_t cb, const uint8_t *pbImage);
    // One block: locals rounded up to 8, then room for cDeferred Procs and cChild threads.
    void AllocFrame(uint32_t cbLocals, uint32_t cDeferred, uint32_t cChild);
    // New storage of cb bytes; the old is neither copied nor freed.
    void ResizeLocals(uint32_t cb);
    void WriteLocal(uint32_t ib, const void *pv, uint32_t cb);
    // The assigning store: takes the new value's reference, drops the old one. A closure
    // over this very environment is held uncounted, so it cannot keep the environment alive.
    void StoreValue(uint32_t ib, const void *pv, vark vk);
    // The initialising store: the slot's old bytes are not released.
    void StoreValueInit(uint32_t ib, const void *pv, vark vk);
    void DropLocalsAbove(uint32_t ib);
    // The stack takes over the caller's reference.
    void PushDeferred(const CLambda &lam);
    // The caller receives one reference on the Proc's environment.
    CLambda PopDeferred();
    void PushChildThread(CSpliceThread *pthread);
    // The stack's reference passes to the caller.
    CSpliceThread *PopChildThread();
    // Releases the values and child threads, returns the frame block.
    void ReleaseLocals();
    void DetachParent();

    void AddRef() { ++m_cRef; }
    // At 0 the environment is torn down and returns to its heap.
    void Release();
    // The teardown without the count test and without returning the record.
    void Kill();
    void Reset();
    void Unlink();
    void MoveToCandidates();
    void MoveToRoots();
    void MarkChildren();

    bool FDead() const { return (m_grf & kgrfDead) != 0; }

    int32_t m_cRef = 0;       // the heap's free link overlays it while free
    uint32_t m_prevIndex = 0; // low 30 bits: previous in its list
    uint8_t m_grf = 0;
    uint32_t m_nextIndex = 0; // low 30 bits: next in its list
    uint8_t m_mark = 0;       // bit 0: the collector phase last marked in
    CSpliceEnv *m_pParent = nullptr;
    const SpliceClass *m_pclass = nullptr;
    CBasic *m_pobj = nullptr;             // not counted
    CBasic *m_pobjSpawnContext = nullptr; // not counted
    CValueReleaseList m_releaseList;      // based at the locals
    uint8_t *m_pbLocals = nullptr;
    CLambda *m_alamDeferred = nullptr;
    CSpliceThread **m_apthreadChild = nullptr;
    uint16_t m_cbLocals = 0;
    uint8_t m_cbDeferred = 0; // room, 24 per entry
    uint8_t m_cbChild = 0;    // room, 8 per entry
    uint8_t m_cDeferred = 0;
    uint8_t m_cChild = 0;
};

// A counted environment of the class (null for a null class), in the root list, its local
// storage started from the class's image. A full heap collects first.
CSpliceEnv *PSpliceEnvNew(const SpliceClass *pclass, CBasic *pobj, CBasic *pobjSpawnContext);
void AddRefSpliceEnv(CSpliceEnv *penv);
// Null is ignored.
void ReleaseSpliceEnv(CSpliceEnv *penv);

// The object is destroyed: its head goes to the candidates and is released.
void ReleaseSpliceEnvList(CBasic *pobj);
bool FSpliceClassHasTag(const SpliceClass *pclass, uint64_t tag);

// The collector: marks from the roots and frees the unmarked candidates behind the sweep
// cursor. Runs on the main thread wherever an environment is made while its heap is full.
void SpliceCollect();
void MarkSpliceEnv(CSpliceEnv *penv);
void MarkSpliceOft(COft *poft);
// Marks the environments of the Procs and the COft records of the values a release list
// holds.
void MarkSpliceValues(const CValueReleaseList &releaseList);
// Marks the options records every skill manager holds.
void MarkSpliceSkillRoots();
// Once per frame: environments that become candidates from now on survive the next sweep.
void SpliceSweepCursorsReset();
// Environments in the root and candidate lists (for checks).
int CSpliceEnvLive();
