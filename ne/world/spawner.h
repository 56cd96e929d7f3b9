#pragma once

#include <cstdint>

class CBasic;
class CLo;
class CProxyFile;
class CSpawnSet;
struct SpliceClass;
struct SSpawnSetDef;
struct SXform;
using PfnSpliceSpawn = void (*)(CBasic *pobj, CBasic *pbasicOwner);

// An injection of a spawn-set definition: a script class to add to an object and a script
// member to run on it; either may be null.
struct SSpawnInjectionData
{
    const SpliceClass *m_pclass;
    PfnSpliceSpawn m_pfnMember;
};

// The hook a spawner's caller runs on the new set before its objects complete their spawns.
class ISpawnHook
{
public:
    virtual void OnSpawnSet(CSpawnSet *pset) = 0;

protected:
    ~ISpawnHook() = default;
};

// Instantiates a spawn-set definition in one call: nodes and objects at the spawn transform
// (identity when null) under the owner node and parent object, in the owning site's chain when
// the site is a proxy site; the hook runs on the set before the objects complete. Timers that
// come due while it spawns fire before it returns. Null for a missing definition, one without
// object records or refused as damaged, an exhausted set heap, or a set none of whose nodes
// survived.
CSpawnSet *PSpawnFromSpawnSet(const SSpawnSetDef *pdef, uint64_t hashEntry, uint8_t bFlags, uint32_t grfExtra,
                              ISpawnHook *phook, const void *pvSpawnerDef, CLo *psite,
                              CProxyFile *pproxyOwner, CLo *ploParent, int32_t value, const SXform *pxfSpawn,
                              const uint8_t *pbOptions);

// The set's root object when its class is cid or a descendant; otherwise the set's objects are
// destroyed and the result is null. The first argument is not read.
CLo *PObjectOfSetOfClass(const void *pvIgnored, int32_t cid, CSpawnSet *pset);

// A spawn hook's flavour: when it is not -1 and the set's root object is a solid object, the
// root applies it as its placement's flavour.
void ApplySpawnFlavor(CSpawnSet *pset, int64_t hashFlavor);

// With a script class: a new environment of the class for the object with the context is
// pushed onto it; then, with a member, the member runs on the object with the context.
void ApplyScriptInjection(CLo *plo, CBasic *pbasicContext, PfnSpliceSpawn pfnMember,
                          const SpliceClass *pclass);

// Whether an added object of that class is left to the deferred unspawn rather than destroyed
// when its set unspawns: solid objects but story components, particle systems, path meshes
// and boundaries, and path obstacles.
bool FDeferUnspawnClass(int32_t cid);
