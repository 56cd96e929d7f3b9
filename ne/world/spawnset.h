#pragma once

#include "ne/core/ary.h"
#include "ne/core/ptrset.h"
#include "ne/object/lolinks.h"

#include <cstdint>

class CLo;
class CPack;
class CProxyFile;
class CSpawnable;
class CSpawnSet;
struct SSpawnContext;
struct SSpawnNodeRecord;
struct SSpawnRecord;
struct SSpawnSetDef;
struct SXform;

constexpr uint32_t kLiveTagSpawnSet = 0xbedfad96;

// Bit 0 of SpawnMember's flags: the caller's spawn transform re-places the root objects.
constexpr uint32_t kfSpawnPlace = 0x1;

// The head and tail of a chain of sets linked through one pair of their links (a site's
// sets, a set's child sets).
struct SSpawnSetChain
{
    CSpawnSet *m_psetFirst = nullptr;
    CSpawnSet *m_psetLast = nullptr;
};

// The live instance of a spawn-set definition: the proxy-file nodes and the objects it
// placed, by their index in the definition, the objects spawned for it later, its place in
// the tree of sets and in its owning site's chain, and the id and static index ranges of a
// pack's registered sets. Records come from the "CSpawnSet" slot heap. A set lives while any
// of its nodes lives; every holder counts it. Main thread only.
class CSpawnSet
{
public:
    // From the "CSpawnSet" slot heap; null (nothing constructed) when it is exhausted.
    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv);

    CSpawnSet() = default;
    // An empty set of the definition in the container, appended to the parent's child sets.
    CSpawnSet(const SSpawnSetDef *pdef, CPack *ppack, CSpawnSet *psetParent);
    CSpawnSet(const CSpawnSet &) = delete;
    CSpawnSet &operator=(const CSpawnSet &) = delete;
    // The teardown: leaves the site, the parent and the root's sub-set array, unlinks its loose
    // objects and child sets, and nulls every weak reference.
    ~CSpawnSet();

    void AddRef() { ++m_cRef; }
    // Count - 1; at 0 the set is destroyed and its record returned to the heap. Null is ignored.
    static void Release(CSpawnSet *pspawnset);
    bool FAlive() const { return m_tagLive == kLiveTagSpawnSet; }

    // The owning proxy site's chain of sets.
    void LinkToSite(CLo *psite);
    void UnlinkFromSite();
    // The ranges of a set registered with a pack's root set.
    static void RegisterSubSet(CSpawnSet *psetRoot, CSpawnSet *psetSub);
    void InitIdRanges();

    // Building, in the order the drivers follow.
    void AddMember(CProxyFile *pproxy, int index);
    // Node record i: a root record gets a new node under pproxyOwner; a nested one goes
    // through CreateMemberAt. Null entries keep the indices aligned.
    void CreateDefinition(int32_t i, CSpawnable *pspawnOwner = nullptr, const SSpawnContext *pctx = nullptr);
    void CreateMemberAt(int32_t index, const SSpawnContext *pctx);
    // Object record index (flags: kfSpawnPlace).
    void SpawnMember(uint32_t grf, CLo *ploParent, int32_t value, const SXform *pxfSpawn, int32_t index,
                     const SSpawnContext *pctx);
    // Drops the node array's counts, links the objects into the world and the named nodes
    // into the world's name buckets.
    void LinkMembers(const void *pvMessage);
    void RunMemberInitialisers();
    void RunMemberInitialiser(int32_t index);
    void ApplyInjections();
    void FireApplyProps();
    void CompleteMemberSpawns();

    // Lookups.
    void CollectRootNodes(CAry<CProxyFile *> *parypproxy) const;
    CLo *PRootObject() const;
    int CollectRootObjects(CLo **aplo, int cMax) const;
    bool FIsRootNodeMain() const;
    int LocalIdOf(int32_t index) const;
    int IndexOfLocalId(int id) const;
    bool PObjectAtGlobalIndex(int32_t index, CLo **pplo) const;
    // The node record i of the definition; null outside it.
    const SSpawnNodeRecord *PNodeRecord(int i) const;
    const SSpawnRecord *PObjectRecord(int i) const;

    // Objects spawned for the set after it was built (their owner is one of its nodes).
    void AddLooseObject(CLo *plo);
    void RemoveLooseObject(CLo *plo);
    // The object despawns: its slot turns null and it leaves the set.
    void ClearMemberSlot(CLo *plo);

    // Appends every object of the set and its child sets that goes when the set goes.
    static void CollectObjects(CSpawnSet *pset, CAry<CLo *> *paryplo);
    static void DestroyObjects(CSpawnSet *pset);
    static void UnspawnObjects(CSpawnSet *pset);

    int32_t m_cRef = 0;
    uint32_t m_tagLive = kLiveTagSpawnSet;
    CPtrSet m_backrefs;                   // weak references to the set
    const SSpawnSetDef *m_pdef = nullptr; // null for a set made without a definition
    CPack *m_ppack = nullptr;             // the container; not counted
    CSpawnSet *m_psetNext = nullptr;      // the parent's child sets
    CSpawnSet *m_psetPrev = nullptr;
    CSpawnSet *m_psetParent = nullptr; // not counted
    SSpawnSetChain m_chainChild;
    CAry<CProxyFile *> m_approxy; // nodes by index; null once a node died
    CAry<CLo *> m_aplo;           // objects by index; null once despawned
    SLoList m_lolistSpawned;      // loose objects, through their group links
    CLo *m_psite = nullptr;       // the owning proxy site
    CSpawnSet *m_psetSiteNext = nullptr;
    CSpawnSet *m_psetSitePrev = nullptr;
    CAry<CSpawnSet *> m_apsetSub; // a pack's root set: its registered sets
    int32_t m_idBase = -1;
    int32_t m_idNext = -1;
    int32_t m_iIndexBase = -1;
    int32_t m_iIndexNextA = -1;
    int32_t m_iIndexNextB = -1;
    CAry<int32_t> m_aiLocalId; // local id -> index in the object array; -1 for none
};

// The spawn set whose members the owner's objects are: a proxy-file node's set; null for any
// other owner.
CSpawnSet *PSpawnSetOfOwner(const CSpawnable *pspawnOwner);
// The container whose top-level list holds the owner's unparented objects: the pack of the
// owner's set; null when there is none.
CPack *PGroupContainer(const CSpawnable *pspawnOwner);
// The object that link iLink of the owner's node names: the link table entry at the node's
// link base plus iLink; null outside the table or for a negative entry. An owner node without a
// record reads the set's object array directly.
CLo *PGroupLinkedObject(const CSpawnable *pspawnCtx, int32_t iLink);
// The first object of the node's own root range, or null.
CLo *PGroupFirstChild(const CProxyFile *pproxy);
// Copies the node's root objects (at most cMax) and returns the size of its root range.
int CollectGroupChildren(const CProxyFile *pproxy, CLo **aplo, int cMax);
// The proxy site that owns the node's set when the node's parent is in another set; else null.
CLo *PGroupOwnerObject(const CProxyFile *pproxy);
