#pragma once

#include "ne/core/ary.h"
#include "ne/world/spawnaction.h"
#include "ne/world/spawner.h"

#include <cstdint>

class CBasic;
class CLo;

// A request to spawn an entry of the reference object's pack at that object, running its
// flavor and actions on the new set through its spawn hook. Main thread.
struct SSpawnRequest final : ISpawnHook
{
    // Copies the action list; the flavor starts at -1. The reference object is held weakly.
    SSpawnRequest(uint64_t hashEntry, CLo *ploRef, const SSpawnAction *aaction, int caction, int32_t value,
                  void *pvExtra);
    ~SSpawnRequest();
    SSpawnRequest(const SSpawnRequest &) = delete;
    SSpawnRequest &operator=(const SSpawnRequest &) = delete;

    void OnSpawnSet(CSpawnSet *pset) override;
    // Spawns the entry; the new set's root object when it is of the class (or a descendant),
    // else the set's objects are destroyed and the result is null.
    static CLo *PSpawnOfClass(SSpawnRequest *preq, int32_t cid);

    uint64_t m_hashEntry;
    int64_t m_hashFlavor = -1;
    CBasic *m_pbasicRef = nullptr; // weak
    CAry<SSpawnAction> m_aryaction{MEMK_Spawning};
    int32_t m_value;
    void *m_pvExtra;
};

// Asks the site to spawn its instance: the new set's root object when it is of the class,
// else the set's objects are destroyed and the result is null.
CLo *PObjectOfClassOrSub(CLo *psite, int32_t cid, uint64_t key);
// Asks the site to spawn its instance: the new set's first node, or null.
CProxyFile *PResolveObjectRef(CLo *psite, uint64_t key);
