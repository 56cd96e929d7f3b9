#pragma once

#include "ne/core/refary.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstdint>
#include <vector>

class CLo;
class CProxySiteBase;
class CSo;
class CSpawnSet;
class CStreamAssetQuery;

// The query's waitable: done when the query is not triggered or is satisfied.
class CStreamAssetQueryWaitable : public CSpliceWaitable
{
public:
    bool FPoll() override;
    CStreamAssetQuery *m_pquery = nullptr;
};

// A set of textures and meshes that scripts want resident: filled, triggered, and waited on
// until the streaming jobs find every one of them at its level. Main thread.
constexpr int32_t kcidStreamAssetQuery = 647;

class CStreamAssetQuery : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidStreamAssetQuery)
    CStreamAssetQuery();
    ~CStreamAssetQuery() override;

    // "trigger": nothing when already triggered or already satisfied; else enters the
    // manager's active queries, which hold a reference.
    void Trigger() override;
    // "CLEAR": nothing while triggered.
    void Clear();
    // "IS_SATISFIED".
    bool FSatisfied() const { return m_fTexturesSatisfied && m_fMeshesSatisfied; }
    // "IS_TRIGGERED".
    bool FTriggered() const { return m_fTriggered != 0; }
    // "WAIT_UNTIL_SATISFIED": the running script thread waits unless the poll says done.
    void WaitUntilSatisfied();
    // The textures and meshes of an added object: each not yet at the level clears its byte.
    void AddIndexes(const std::vector<uint16_t> &aitex, int32_t skip, const std::vector<uint16_t> &aimesh,
                    int32_t level);
    // "ADD_OBJECT_AND_CHILDREN", "ADD_PHOTO_FOCUS_AND_CHILDREN" and their common core: the object
    // and every solid object attached below it, shown and pinned as asked.
    void AddObjectAndChildren(CSo *pso, uint8_t fShow = 0, int32_t skip = 0, int32_t level = 0);
    void AddPhotoFocusAndChildren(CSo *pso);
    void Add(CSo *pso, bool fShow, bool fPin, int32_t skip, int32_t level);
    // "SPAWN_PREFETCH_OBJECT": spawns the spawner's group out of the world and adds its root.
    void SpawnPrefetchObject(CProxySiteBase *psite, uint8_t fShow = 0, uint32_t skip = 0, int32_t level = 0);
    // "ROOT_PREFETCH_OBJECT": the spawned group's first object when it is solid, else null.
    CSo *PRootPrefetchObject() const;

    CStreamAssetQueryWaitable m_waitable;
    uint8_t m_fTriggered = 0;
    uint8_t m_fTexturesSatisfied = 1;
    uint8_t m_fMeshesSatisfied = 1;
    CSpawnSet *m_psetSpawned = nullptr; // counted
    CRefAry<CLo> m_aploShown;           // objects whose forced-visible counter this query raised
    CRefAry<CLo> m_aploPinned;          // objects whose pin counter this query raised
    std::vector<uint16_t> m_aitex;
    std::vector<uint16_t> m_aimesh;
};
