#pragma once

#include "ne/core/ary.h"
#include "ne/object/spawnable.h"

#include <cstdint>

class CLo;
class CSpawnSet;
class CSpliceList;
struct SLoadable;
struct SSpawnContext;
struct SSpawnNodeRecord;

constexpr int32_t kcidProxyFile = 451;

// Flag bits of a proxy-file node: bit i is node flag i of its record.
constexpr uint8_t kfProxyStandsForObject =
    0x02;                              // flag 1: represented by its first object; no scope of its own
constexpr uint8_t kfProxyNamed = 0x04; // flag 2: its name finds its first object

// One placement of a proxy file (a file of world content inside another)
// in a spawn set: its place in the tree of nodes (the owner is the parent
// node), its name and the index by which its set finds it. A named node sits
// in the world's proxy-file name table. Main thread.
class CProxyFile : public CSpawnable
{
public:
    CProxyFile() = default;
    // Leaves its set's node array and the name table.
    ~CProxyFile() override;
    QM_CLASS_IDENTITY(kcidProxyFile)
    bool FWeakRefs() const override { return true; }

    // Gives the node its name and enters it in the name table (-1: none).
    void SetNameId(uint64_t nameid);
    // Enters a node named at its creation in the name table (once).
    void LinkName();
    // Enters the node in its set's node array at iSet, counting the set.
    void SetSpawnSet(CSpawnSet *pspawnset, int16_t iSet);
    bool FTransparent() const { return (m_grfNode & kfProxyStandsForObject) != 0; }
    bool FNamed() const { return (m_grfNode & kfProxyNamed) != 0; }
    // True when pproxyAncestor is pproxy or one of its ancestors.
    static bool FIsAncestor(const CProxyFile *pproxy, const CProxyFile *pproxyAncestor);
    CProxyFile *PRoot();
    // True when the node stands for its first object and plo is that object.
    static bool FIsMainObject(const CProxyFile *pproxy, const CLo *plo);
    // "UNSPAWN_INSTANCE": destroys every object of the node's set and of the sets within it.
    static void UnspawnInstance(CProxyFile *pproxy);
    // "OBJECTS": the objects of the records from the node's first object on, while they name
    // this node; nulls skipped.
    static void CollectObjects(const CProxyFile *pproxy, CAry<CLo *> *paryplo);

    // Script reads; each list is new, of object values.
    CLo *PRootObject() const;              // "ROOT_OBJECT": the first of its root objects
    CSpliceList *PListRootObjects() const; // "ROOT_OBJECTS": its root objects in order, nulls skipped
    CSpliceList *PListObjects() const;     // "OBJECTS"
    CLo *PProxySite() const;               // "PROXY_SITE": the site owning its set, for a top node

    CSpawnSet *m_pspawnset = nullptr; // counted
    int16_t m_iSet = -1;              // index in the set's node array; -1 when in none
    uint8_t m_bDepth = 0;
    uint8_t m_grfNode = 0;              // kfProxy*
    uint64_t m_nameid = ~0ull;          // -1 when unnamed
    CProxyFile *m_pproxyNext = nullptr; // the world's proxy-file name bucket
    CProxyFile *m_pproxyPrev = nullptr;
    int32_t m_iFirstObject = -1; // index of its first object in the set; -1 when it placed none
};

// Creates the node of a proxy file's data (through the class paired with the data's class)
// under the parent node, with the record's name id, flags and depth; one reference is the
// caller's. *ppproxy is null when the data names no creatable class.
void PNewProxyFileNode(SLoadable *pdata, CProxyFile **ppproxy, CSpawnable *pspawnParent,
                       const SSpawnNodeRecord *prec, const SSpawnContext *pctx);

// True for a proxy-file node.
bool FIsProxyFile(const CSpawnable *pspawn);
// An owner that forms no scope of its own: a node represented by its first
// object.
bool FIsTransparentOwner(const CSpawnable *pspawn);
// The first of pspawn and its owners that is not transparent.
const CSpawnable *PEffectiveOwner(const CSpawnable *pspawn);
