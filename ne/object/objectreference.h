#pragma once

#include "ne/core/ary.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/script/signallistener.h"

#include <cstdint>

class CSpliceEnv;
struct SpliceClass;

constexpr int32_t kcidObjectReference = 282;
constexpr int32_t kcidObjectReferenceData = 992;

// Engine signals about packs; their argument is the pack.
constexpr int32_t kSignalPackSpawned = 176;
constexpr int32_t kSignalPackUnspawning = 177;

// Engine-to-script callbacks of the mod an object reference puts on its
// target.
enum : int32_t
{
    EVID_OnApplyMod = 112,
    EVID_OnRetractMod = 113,
};

// A list of 64-bit ids inside a definition.
struct SIdList
{
    const uint64_t *m_aid = nullptr;
    int32_t m_c = 0;
};

// The definition of an object reference: the target by pack and path, the
// filter a target must pass to get the mod, and the mod's script class.
struct SObjectReferenceData : SLoData
{
    SIdList m_listPath;            // the object's path; element 0 names the pack when m_idPack does not
    int64_t m_cidFilterFirst = -1; // the class id range a target must lie in; -1: any class
    int64_t m_cidFilterLast = -1;
    int32_t m_nFilterReserved = -1;           // not read by the object model
    SIdList m_listCondition;                  // conditions the target must meet besides its class
    const SpliceClass *m_pclassMod = nullptr; // null: no mod
    int64_t m_idPack = -1;                    // -1 none
};

// Told about the target of an object reference being bound and unbound.
class IObjectReferenceListener
{
public:
    virtual void OnTargetBound(CLo *ploTarget) = 0;
    virtual void OnTargetUnbound(CLo *ploTarget) = 0;

protected:
    ~IObjectReferenceListener() = default;
};

// A placed object that stands for another: it binds to its target once the
// pack that holds the target is spawned, drops it when the pack goes, puts
// a script mod on the target while both are in the world, and tells its
// listeners. Main thread.
class CObjectReference : public CLo, public CSignalListener
{
public:
    CObjectReference() = default;
    // Releases the mod environment and leaves a target still held.
    ~CObjectReference() override;
    QM_CLASS_IDENTITY(kcidObjectReference)

    void RefreshWorldState() override;
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void OnAdd() override;
    void OnRemove() override;
    void Despawn() override;
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;

    // Appends; a listener added while bound hears of the target at once.
    void AddListener(IObjectReferenceListener *plistener);
    // Removes it when present; the rest keep their order. The new count.
    int RemoveListener(IObjectReferenceListener *plistener);
    // The manifest ordinal of the target's pack; -1 without one.
    int GetTargetPackIndex() const;
    // Unbinds, takes the new path and resolves it.
    void SetTargets(const uint64_t *aid, int cid);
    void Resolve();
    void Unbind();
    void ApplyMod();
    void RetractMod();

    CLo *PTarget() const { return m_ploTarget; }
    bool FBound() const { return m_ploTarget != nullptr; }

    CAry<uint64_t> m_aryidPath{MEMK_Ary};
    CLo *m_ploTarget = nullptr;      // weak: registered in the target's back-pointer set
    CSpliceEnv *m_penvMod = nullptr; // counted: the mod environment this reference pushed
    CAry<IObjectReferenceListener *> m_aryplistener{MEMK_Object};

private:
    const SObjectReferenceData *PData() const;
};
