#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/math/vec.h"
#include "ne/object/so.h"
#include "ne/object/xodata.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"

#include <cstdint>

class CSpliceList;
struct SSpawnAction;

constexpr int32_t kcidProxySiteBase = 220;
constexpr int32_t kcidProxySite = 221;
constexpr int32_t kcidProxySiteExternal = 222;
constexpr int32_t kcidProxySiteEditor = 223;
constexpr int32_t kcidTaskProxySite = 224;
constexpr int32_t kcidSystemicProxySite = 225;
constexpr int32_t kcidHeroSite = 226;
constexpr int32_t kcidProxySiteBaseData = 930;
constexpr int32_t kcidProxySiteData = 931;
constexpr int32_t kcidSystemicProxySiteData = 935;
constexpr int32_t kcidHeroSiteData = 936;

// Spawn modes of a site's definition.
constexpr int8_t kspawnmodeOnSpawn = 1;   // with the site's own spawn, forwarding state changes
constexpr int8_t kspawnmodeOnRequest = 2; // only when asked
constexpr int8_t kspawnmodeDistance = 3;  // by distance from the hero
constexpr int8_t kspawnmodeBoid = 4;      // a flock volume's boid proxy; never by itself

constexpr float kflSiteKeepBand = 2000.0f; // beyond the activation distance the instance stays

// The definition of every proxy site: its spawn actions and the offset of its spawns.
struct SProxySiteBaseData : SXoData
{
    const SSpawnAction *m_aaction = nullptr;
    int32_t m_caction = 0;
    SVec4 m_vecSpawnOffset = {0, 0, 0, 0}; // along the site's own axes
};

// The definition of a site that names a spawn-set entry of its pack.
struct SProxySiteData : SProxySiteBaseData
{
    int64_t m_hashEntry = -1;
    int8_t m_spawnmode = kspawnmodeOnRequest;
    uint8_t m_bSpawnFlags = 0; // the spawner's flags byte
    uint8_t m_grfSite = 0x0f;
    uint8_t m_bReserved = 0;
    float m_flActivation = 10000.0f; // world units
};

// The hero site's definition: a name and two lists that the hero site's own code reads.
struct SHeroSiteData : SProxySiteBaseData
{
    struct SList
    {
        const void *m_pv = nullptr;
        int32_t m_c = 0;
    };
    CStr m_str;
    SList m_listA;
    SList m_listB;
    int64_t m_hashSite = -1; // the site name: the spawn group (and its pack) the hero comes from
};

// A placed object that stands for content spawned on demand: it keeps the sets it spawned in
// a chain and unspawns them again. Main thread.
class CProxySiteBase : public CXo, public ISpawnHook
{
public:
    // Leaves every set of its chain.
    ~CProxySiteBase() override;
    QM_CLASS_IDENTITY(kcidProxySiteBase)

    virtual bool FCanSpawn() const = 0;
    // The first node of the first set when it can spawn and has one; else null.
    virtual CProxyFile *PFirstNode() const;
    // A new instance when it can spawn and has none; else null.
    virtual CSpawnSet *SpawnInstance(const uint8_t *pbOptions);

    void OnSpawnSet(CSpawnSet *pset) override;

    // "DEFER_UNSPAWN_ALL": every set of the chain unspawns.
    static void UnspawnAll(CProxySiteBase *psite);
    static void CollectSets(CProxySiteBase *psite, CAry<CSpawnSet *> *parypset);
    static CSpawnSet *PFirstSet(CProxySiteBase *psite);
    // "CURRENT_INSTANCES": a new list of the root nodes of every set of the chain.
    CSpliceList *PListCurrentInstances() const;
    // Leaves the distance-activated list; the instance unspawns at the next timer firing point.
    static void LeaveDistanceList(CProxySiteBase *psite);

    const SProxySiteBaseData *PSiteData() const
    {
        return reinterpret_cast<const SProxySiteBaseData *>(m_pdata);
    }

    SSpawnSetChain m_chainSet;
};

class CProxySite : public CProxySiteBase
{
public:
    QM_CLASS_IDENTITY(kcidProxySite)

    bool FCanSpawn() const override;
    CSpawnSet *SpawnInstance(const uint8_t *pbOptions) override;
    void OnSpawnSet(CSpawnSet *pset) override;
    void PostSpawn() override;
    void ApplyStateChange(int kind, int arg) override;
    void OnAdd() override;
    void OnRemove() override;

    // Spawns the entry at the site's transform moved by the definition's spawn offset.
    CSpawnSet *SpawnFromDefinition(int64_t hashEntry, uint8_t bFlags, uint32_t grfExtra,
                                   const uint8_t *pbOptions);
    bool FHasSiteFlag(int bit) const;
    // The class-range and tag test of a spawn action on an object: the object is of the
    // action's class or below it and every tag of the action is in one of its script
    // environments.
    static bool FMatchesAction(const CLo *plo, const SSpawnAction &action);
    // "IS_SPAWNABLE": the definition's entry is in a ready pack.
    bool FIsSpawnable() const;
    // "SINGLE_ROOT_OBJECT": the root object of the first set, when the site can spawn.
    CLo *PSingleRootObject() const;
    void SetFlavor(uint64_t hashFlavor) { m_hashFlavor = int64_t(hashFlavor); } // "FLAVOR"
    const SProxySiteData *PData() const { return reinterpret_cast<const SProxySiteData *>(m_pdata); }
    int8_t SpawnMode() const { return PData() ? PData()->m_spawnmode : 0; }

    int64_t m_hashFlavor = -1; // "FLAVOR"
};

class CProxySiteExternal : public CProxySite
{
public:
    QM_CLASS_IDENTITY(kcidProxySiteExternal)
};
class CProxySiteEditor : public CProxySite
{
public:
    QM_CLASS_IDENTITY(kcidProxySiteEditor)
};
class CTaskProxySite : public CProxySite
{
public:
    QM_CLASS_IDENTITY(kcidTaskProxySite)
};
class CSystemicProxySite : public CTaskProxySite
{
public:
    QM_CLASS_IDENTITY(kcidSystemicProxySite)
    // Also hands itself to the active systemic manager as the proxy of its configuration.
    void OnAdd() override;
};
class CHeroSite : public CProxySiteBase
{
public:
    QM_CLASS_IDENTITY(kcidHeroSite)
    bool FCanSpawn() const override { return true; }

    const SHeroSiteData *PData() const { return reinterpret_cast<const SHeroSiteData *>(m_pdata); }
    // The definition's site name hash; -1 without a definition.
    int64_t SiteName() const { return PData() ? PData()->m_hashSite : -1; }

    uint8_t m_fMakeLocal = 0; // the spawn in progress makes its hero the local one
};

// The first live hero site whose site name is the hash; -1 stands for the name "hero".
CHeroSite *PFindHeroSite(int64_t hashSite);
// The site name the current game spawns its hero from: the co-op class's in the co-op mode,
// else the story's; -1 when no live site has the name asked for.
int64_t PickHeroSiteId();
// Spawns the site's spawn group at the site; a hero it starts with becomes the local hero when
// asked, and every live object hears that a local hero was spawned. Null when the group's pack
// is not spawned.
CSpawnSet *SpawnFromSiteDefinition(CHeroSite *psite, const SHeroSiteData *pdata, bool fMakeLocal);

// The object a proxy site (221 to 225) stands for: the first object placed under the first node of
// its first instance, null while it has none. Any other object is returned as it is.
CLo *PResolveProxySite(CLo *plo);

// The set chain of a proxy site; null for any other object.
SSpawnSetChain *PSiteSetChain(CLo *psite);
// The object as a proxy site (classes 221..225); null for null or any other object.
CProxySite *PProxySite(CLo *plo);
// A site whose sets register with their pack's root set: classes 221..225 of spawn mode 1.
bool FSiteRegistersSets(const CLo *psite);
// The world's distance-activated sites (weak; a dead site's slot turns null).
int CDistanceSites();
CProxySiteBase *PDistanceSite(int i);
