#pragma once

#include "ne/core/ary.h"
#include "ne/object/lo.h"

#include <cstdint>

class CPack;
class CProxyFile;

// The live instance of a spawn-set definition: the proxy-file nodes and the
// objects it placed, by their index in the definition, and the objects
// spawned for it later. So far what the object model reads and keeps of it;
// instantiating a definition lands with the world's spawning. Counted; main
// thread.
class CSpawnSet
{
public:
    CSpawnSet() = default;
    CSpawnSet(const CSpawnSet &) = delete;
    CSpawnSet &operator=(const CSpawnSet &) = delete;

    void AddRef() { ++m_cRef; }
    // Count - 1; the set is destroyed at 0. Null is ignored.
    static void Release(CSpawnSet *pspawnset);

    // Member slots: the set's objects by index (weak, cleared by the
    // object's despawn), and the list of members spawned for it.
    void ClearMemberSlot(int iMember);
    void AppendSpawned(CLo *plo);
    void UnlinkSpawned(CLo *plo);

    // A pack's spawning, in this order: definition record i gets its node; member j is
    // placed with the pack's transform (fMoved: it differs from the identity).
    void CreateDefinition(int32_t i);
    void SpawnMember(int32_t j, const float *pmatPlacement, bool fMoved);
    // The despawn: the nodes of the definitions go (each drops its count on the set).
    void DestroyDefinitions();

    int32_t m_cRef = 0;
    CPack *m_ppack = nullptr;     // the container of its unparented objects; not counted
    CAry<CProxyFile *> m_approxy; // nodes by index; null once a node died
    CAry<CLo *> m_aplo;           // objects by index; null once despawned
    SLoList m_lolistSpawned;      // spawned members, through their group links
};

// The spawn set whose members the owner's objects are: a proxy-file node's
// set; null for any other owner.
CSpawnSet *PSpawnSetOfOwner(const CSpawnable *pspawnOwner);
// The container whose top-level list holds the owner's unparented objects:
// the pack of the owner's set; null when there is none.
CPack *PGroupContainer(const CSpawnable *pspawnOwner);
// The object that link iLink of the spawn group of the spawn-context object refers to: the
// group's member at that index; null outside the group or without one.
CLo *PGroupLinkedObject(const CSpawnable *pspawnCtx, int32_t iLink);
// The first object the set placed for the node, or null.
CLo *PGroupFirstChild(const CProxyFile *pproxy);
