#pragma once

#include "ne/core/ary.h"
#include "ne/file/pack.h"
#include "ne/object/lolinks.h"
#include "ne/object/property.h"
#include "ne/object/spawnable.h"

#include <cstdint>
#include <vector>

struct CArena;
class CClientVarSnapshot;
class CObjectDirectory;
using PfnSpliceSpawn = void (*)(class CBasic *pobj, class CBasic *pbasicOwner);
class CDamageRec;
class CDamageResult;
struct STaskInst;
struct STaskPath;
class CSnapObject;
class CSnapshotAuthorityListener;
class CSnapshotAuthorityThunk;
class CSpliceList;
class CLo;
struct SLoData;

// Bits of the world object's flags byte.
constexpr uint8_t kfLoRemoved = 0x01;      // asked to be out of the simulation
constexpr uint8_t kfLoHeld = 0x02;         // still being built
constexpr uint8_t kfLoAdded = 0x04;        // derived by RefreshAdded only
constexpr uint8_t kfLoDestroying = 0x08;   // being or already despawned
constexpr uint8_t kfLoMarked = 0x10;       // in a subtree being destroyed
constexpr uint8_t kfLoPropsBound = 0x20;   // the property array was filled
constexpr uint8_t kfLoClientVars = 0x40;   // the script class has client variables
constexpr uint8_t kfLoDetailLocked = 0x80; // "ADD_IF_PLATFORM" locked the removed bit

// Bits of the object kind scripts see (GetSpliceClassKind).
constexpr int64_t kgrfSpliceClassKindLo = 0x2;
constexpr int64_t kgrfSpliceClassKindMembers = 0x100;
constexpr int64_t kgrfSpliceClassKindRoster = 0x80000;

// Engine-to-script callbacks of the object base.
enum : int32_t
{
    EVID_OnApplyProps = 4,
    EVID_OnSpawn = 5,
    EVID_OnPostSpawn = 6,
    EVID_OnUnspawn = 7,
    EVID_OnAdd = 8,
    EVID_OnRemove = 9,
    EVID_OnTrigger = 10,
    EVID_OnUntrigger = 11,
    EVID_OnSetParent = 15,
    EVID_OnAdjustDamageRecord = 16,
    EVID_OnAdjustDamageResult = 17,
    EVID_OnFinalizeDamageResult = 18,
    EVID_OnDelegateAdjustDamageRecord = 19,
    EVID_OnDelegateAdjustDamageResult = 20,
    EVID_OnDelegateFinalizeDamageResult = 21,
    EVID_OnAuthorityChanged = 25,
    EVID_OnTaskthnkStateChange = 37,
    EVID_OnMissionFollowStateChange = 40,
    EVID_OnObjectVarChanged = 42,
    EVID_OnClientVarChanged = 43,
    EVID_RemovekOnTaskRangeComplete = 48,
    EVID_OnNetMessage = 133,
};

// Snapshot component types objects ask for.
constexpr int kcomptypeObject = 1;
constexpr int kcomptypeSyncedVars = 8;
constexpr int kcomptypeTransform = 10;
constexpr int kcomptypeBreakable = 11;

// The replicated script events: to the owner, and to every machine.
constexpr int kidEventSpliceOwner = 26;
constexpr int kidEventSpliceAll = 27;

// Engine signals fired by triggering.
constexpr int32_t kSignalTrigger = 237;
constexpr int32_t kSignalUntrigger = 241;

// The placement a spawn reads: bit 16 of the placement word starts the object
// removed; the net spawn index is copied.
struct SPlacement
{
    int32_t m_grfPlacement = -1 & 0xffff; // low 16 bits: parent bone; bit 16: start removed
    float m_aPos[3] = {};
    float m_aRot[4] = {0, 0, 0, 1};
    float m_aScale[3] = {1, 1, 1};
    int16_t m_iNetSpawn = -1;
};

// The spawn-argument record.
struct SSpawnArgs
{
    const SPlacement *m_pplacement = nullptr;
    bool m_fOwned = false;
    uint8_t m_bSpawnFlag = 0;    // passed to a solid object's model instance
    uint32_t m_grfSpawnInfo = 0; // spawn-info flags of solid objects
    bool m_fLocalOnly = false;
    void *m_ppackExtra = nullptr;
    CArena *m_parena = nullptr; // the spawn's arena; null: the default heap
};

// World object: the base of every gameplay thing in the world, with its
// added/removed state, its place in the attachment tree and the world's
// lists, and its spawn and despawn. Main thread only.
class CLo : public CSpawnable
{
public:
    CLo() { m_packlink.m_plo = this; }
    ~CLo() override;
    QM_CLASS_IDENTITY(2)
    bool FWeakRefs() const override { return true; }

    // Fires the trigger signal with the object, then "OnTrigger".
    void Trigger() override;
    void Untrigger() override;

    bool FDestroying() const { return (m_bFlags & kfLoDestroying) != 0; }
    bool FAdded() const { return (m_bFlags & kfLoAdded) != 0; }
    bool FRemoved() const { return (m_bFlags & kfLoRemoved) != 0; }
    bool FHeld() const { return (m_bFlags & kfLoHeld) != 0; }
    // "IS_UNSPAWNING": in a subtree that is being destroyed.
    bool FUnspawning() const { return (m_bFlags & kfLoMarked) != 0; }
    uint64_t NameId() const;

    // The operations of every world object, in table order; the layers
    // above replace some of them.
    virtual void Reparent(CLo *ploParent, uint32_t grf, CLo *ploAfter);
    virtual void LinkIntoWorld();
    virtual void UnlinkFromWorld();
    virtual void RefreshAdded();
    virtual void SubscribeTask(const STaskPath &path) { SetTaskSubscription(path, true); }
    virtual void UnsubscribeTask(const STaskPath &path) { SetTaskSubscription(path, false); }
    virtual void RefreshWorldState() { RefreshRemovedByWorldState(); }
    virtual void RegisterDefinitionHooks() {}
    // The last engine step of a completed spawn, before "OnPostSpawn".
    virtual void PostSpawn() { RegisterDefinitionHooks(); }
    // Replication (the network roles fill these in).
    // The snapshot components the object asks for, bit n for type n.
    virtual void GetSnapshotCompMask(uint64_t *pgrfComp);
    // Attaches a replicated object to replication with its creation record: when its spawn set
    // links, the spawner's message record (its option byte), which names no replicated object,
    // so the session binds or builds one. A local-only object has nothing to attach.
    virtual void AttachReplication(const void *pvRecord);
    // At spawn completion: the session releases the replicated object's components to the game
    // object (those made here take its state, those received give it theirs).
    virtual void ReleaseReplication();
    // At despawn: the replicated object takes the game object's last state; the object
    // component goes to the peers at once from an owner, else the owner is asked to send it.
    virtual void FlushReplication();
    // "OnAuthorityChanged" with the new role.
    virtual void OnAuthorityChanged(int role);
    // Damage: the queue asks a record's source and delegate. The cancel is the merge of two
    // records of one attack on one target: the base cancels the incoming one; objects that
    // take damage replace it. The rest hand the record (and result) to the script.
    virtual void CancelDamageRecord(CDamageRec *pdmgrecQueued, CDamageRec *pdmgrecIncoming);
    virtual void OnAdjustDamageRecord(CDamageRec *pdmgrec);
    virtual void OnAdjustDamageResult(CDamageRec *pdmgrec, CDamageResult *presult);
    virtual void OnFinalizeDamageResult(CDamageRec *pdmgrec, CDamageResult *presult);
    virtual void OnDelegateAdjustDamageRecord(CDamageRec *pdmgrec);
    virtual void OnDelegateAdjustDamageResult(CDamageRec *pdmgrec, CDamageResult *presult);
    virtual void OnDelegateFinalizeDamageResult(CDamageRec *pdmgrec, CDamageResult *presult);
    virtual CLo *PParent() const { return m_pParent; }
    virtual void ReservedHook0() {}
    virtual bool FReservedQuery() const { return true; }
    virtual void *PReservedQuery() const { return nullptr; }
    // The first answer of a state request of kind 2: non-zero keeps the
    // object.
    virtual int AnswerStateChange(uint8_t) { return 0; }
    virtual void RequestRemove();
    virtual void ApplyStateChange(int kind, int arg);
    virtual void OnMissionFollowStateChange(int state);
    virtual void ReservedHook1() {}
    virtual void InitFromDefinition(const SSpawnArgs *pargs);
    virtual void OnAdd();
    virtual void OnRemove();
    virtual void Despawn();
    virtual void OnReparented(CLo *ploParentOld) { (void)ploParentOld; }
    // The sub-object query: the object's part that answers to the key, of class cid or a
    // descendant. Objects without such parts answer null.
    virtual CLo *PSubObject(uint64_t key, int32_t cid)
    {
        (void)key;
        (void)cid;
        return nullptr;
    }
    virtual void RefreshRemovedByWorldState();
    // The kind scripts see of the object's class: 2, plus 0x100 when its script class has
    // members; classes add their own bits.
    virtual int64_t GetSpliceClassKind() const;

    // Added and removed state.
    void RequestAdd();
    void SetRemoved(bool fRemoved);
    void ClearHeld();
    bool FIsAddable() const;
    // The task-span state of the object's root: -1 without a first task slot
    // (a last slot alone forms no span), 0 first task not started, 2 last
    // task finished, 1 otherwise.
    int GetTaskSpanState() const;
    // "ADD_IF_PLATFORM": bit 0 of the mask (bit 1 at graphics quality 2 and
    // up) adds, else removes and locks; once locked, later calls change nothing.
    void SetDetailHidden(int grfMask);

    // Attachment.
    void ReparentInPlace(CLo *ploParent, uint32_t grf);
    CLo *PRoot() const;
    static bool FIsSelfOrAncestor(const CLo *plo, const CLo *ploAncestor);
    // The same through the overridable parent ("IS_DAMAGE_ANCESTOR").
    static bool FIsSelfOrAncestorVirtual(const CLo *plo, const CLo *ploAncestor);
    // The first of the object and its ancestors in the class's id range:
    // through the overridable parent, or the attachment parent directly.
    CLo *PFindAncestorOfClass(int32_t cid);
    CLo *PFindAncestorOfClassDirect(int32_t cid);
    // The hash of the object's path: the path ids of its owners from the
    // outermost down, then its own name unless its owner stands for it.
    uint64_t HashPath() const;
    // The object's path, outermost owner first.
    void GetPath(CAry<uint64_t> *paryid) const;
    // "path": the path as a new list of count 0, whose reader takes its reference; null when
    // no list can be had.
    CSpliceList *PPathList() const;
    // "PARENT": the object it is attached to, whatever the overridable parent answers.
    CLo *PParentAttached() const { return m_pParent; }

    // Task span and subscription. A path of more than five ids is ignored,
    // and -1 ids are dropped from it.
    void SetTaskSpan(int16_t iFirstTask, int16_t iLastTask);
    void SetTaskSubscription(const STaskPath &path, bool fSubscribe);
    // "FIRST_TASK", "LAST_TASK": the task object bound to the first or last task slot; null for
    // -1 and while no task object is bound.
    CBasic *PFirstTask() const;
    CBasic *PLastTask() const;

    // Properties (lo_props.cpp).
    // Fills the property array from the script class's descriptors.
    void ApplyDefinitionProperties();
    void GetPropertyDefault(CVariant *pvar, const SPropertyDesc *pdesc) const;
    SPropertyEntry *PFindPropertyEntry(uint64_t key);
    bool FHasPropertyEntry(uint64_t key) { return PFindPropertyEntry(key) != nullptr; }
    int GetSpliceMemberCount(int32_t kind) const;
    // "HAS_PUBLIC_SPLICE_SYMBOL": the script class declares a member of that name hash; false
    // for an object without a script class.
    bool GetSpliceMemberIndex(uint64_t hash) const;
    // Mode 0 does nothing, 1 is an ordinary write, others replay replicated
    // values. False when refused: unbound properties, a value of the wrong
    // type, a client variable, or an ordinary write to an object variable
    // of an object that another machine owns.
    bool SetPropertyValue(int iprop, const CVariant &var, int mode);
    // "SET_OBJECT_VAR" / "GET_OBJECT_VAR": false for a missing key or a
    // client variable (a script error for the caller).
    bool SetObjectVar(uint64_t key, const CVariant &var);
    bool GetObjectVar(uint64_t key, CVariant *pvar);
    // "RESET_PERSISTED_VARS": every persisted variable back to its default;
    // ResetScriptProperties spares those with the keep flag.
    void RefreshScriptProperties();
    void ResetScriptProperties();
    // Client variables: one value per machine, at the property's index less
    // the number of object variables. The reads and writes are false for a
    // missing key or a property of another kind (a script error for the
    // caller), and then read empty or write nothing.
    int GetSpliceMemberCount0() const { return GetSpliceMemberCount(kPropkObjectVar); }
    int ClientVarIndex(const SPropertyEntry *pentry) const;
    // "GET_LOCAL_CLIENT_VAR": this machine's value, from its snapshot when
    // there is one, else the property's own.
    bool GetLocalClientVar(uint64_t key, CVariant *pvar);
    // "GET_CLIENT_VAR": a machine's value from its snapshot; empty for a
    // remote machine without one, a script error for this machine.
    bool GetClientVar(uint64_t key, int idMachine, CVariant *pvar);
    // "HAS_CLIENT_VAR_SNAPSHOT".
    bool FHasClientVarSnapshot(int idMachine) const;
    // "SET_LOCAL_CLIENT_VAR": into this machine's snapshot, which hands it
    // on; an object that is not replicated keeps it in the property.
    bool SetLocalClientVar(uint64_t key, const CVariant &var);
    // A client variable changed on the machine of the snapshot:
    // "OnClientVarChanged" with the key, both values, the argument and that
    // machine's id.
    void SendScriptEventToPeers(int iClientVar, int arg, const CVariant &varA, const CVariant &varB,
                                const CClientVarSnapshot *pcvsnap);
    // The definition's spawn function, or null.
    PfnSpliceSpawn PFirstScriptMember() const;
    // "HAS_AUTHORITY": local only, or replicated and owned by this machine.
    bool FIsLocallyOwned() const;

    // Network roles (lo_net.cpp). The owner's machine id; without a record, this machine for a
    // local-only object, else -1.
    int GetOwnerMachineId() const;
    // "NOK": the role of the object itself.
    int GetNetRole() const;
    // "NOK_IMPLIED": the role of the first replicated object up the chain; 0 for none (and null).
    static int GetNetRoleOfRoot(const CLo *plo);
    int GetNetRoleImplied() const { return GetNetRoleOfRoot(this); }
    // "HAS_WISPEN": the effect is the solid object's business; on this layer the property reads
    // false and a write changes nothing.
    bool FHasWispen() const { return false; }
    void SetHasWispen(bool) {}
    // "NOTIFY_ALL": the value to every machine as the "Splice" event, and here.
    void NotifyAll(uint64_t value, bool fFirstQueue);
    // "NOTIFY_AUTHORITY": the value to the owner's machine.
    void SendOwnerUpdate(uint64_t value, bool fFirstQueue);
    // "DELETE_UPON_MIGRATION".
    void SetDeleteUponMigration();
    // The handle of an authority request over the object, with the caller's reference: the
    // replication record's request for a replicated object; otherwise a new handle for no
    // object, granted for a local-only object and refused for one whose record is missing. The
    // listener, when given, is attached.
    CSnapshotAuthorityThunk *MakeAuthorityHandle(CSnapshotAuthorityListener *plistener);
    // "REQUEST_AUTHORITY": the handle with the caller's reference once decided; while pending,
    // the running script thread waits for the answer and the result is null.
    CSnapshotAuthorityThunk *RequestAuthority();
    // "PUSH_AUTHORITY_TO": when both objects are replicated, this object's record takes the
    // owner machine of the other's.
    void SyncOwnerFrom(const CLo *ploOther);

    // Spawning and destruction.
    // The definition table of its definition: a solid object's children by name; null for other
    // objects and for a definition without one.
    const CObjectDirectory *PDefinitionTable() const;
    // Spawns the definition of that name in the table as a child of this object, when its class
    // is cid or derives from it; null when the table (or the name in it) is missing, or the
    // class lies outside.
    CLo *PSpawnChildFromDefinition(int32_t cid, uint64_t hash, const CObjectDirectory *pdir);
    void InitSpawned(SLoData *pdata, CSpawnable *pspawnOwner, CLo *ploParent, const SSpawnArgs *pargs);
    void CompleteSpawn(SLoData *pdata);
    // Despawns the object and everything attached below it, each once.
    static void Destroy(CLo *plo);
    // Lets go of the object's script instance (its environment chain).
    void ReleaseScriptInstance();

    // Fields, in their order.
    CLo *m_pParent = nullptr;              // the solid object it is attached to; null at the top
    SLoLink m_linkSibling;                 // the list that holds it (parent's children or the world's roots)
    SLoLink m_linkName;                    // the world's object name table
    SLoLink m_linkNameOwner;               // the world's (name, owner) table
    SLoLink m_linkType;                    // the world's live list of its class id
    SPackLink m_packlink;                  // the first pack it is linked into; further links chain from it
    SLoLink m_linkGroup;                   // the owner's spawn group
    CSnapObject *m_psnapobj = nullptr;     // replication record; null when not replicated
    std::vector<SPropertyEntry> m_aryprop; // one entry per descriptor of the script class
    int16_t m_iFirstTask = -1;
    int16_t m_iLastTask = -1;
    int32_t m_replicationMode = -1;
    int16_t m_nReserved0 = 0;
    uint8_t m_bFlags = kfLoHeld;
    int16_t m_iGroupMember = -1;
    int16_t m_iNetSpawn = -1;
    int16_t m_nReserved1 = -1;
    uint16_t m_wQueryMark = 0; // scratch of world queries; 0 outside one
    uint8_t m_fNoNetRef = 0;   // never named on the network (an interaction target's choice)
};

// True when objects with world-state selector s are removed in the world's world-state mode.
bool FWorldStateRemoves(int32_t s);

// Registers the replicated "Splice" events with the session.
class CNetSession;
void RegisterSpliceNetEvents(CNetSession *psession);

// Creates the object a definition names (through its linked class) and
// starts its spawn; the caller completes it. Null when the definition names
// no creatable class.
// The object as a world object when its class is one (ids 2..450); else null.
inline CLo *PLoFromBasic(CBasic *pbasic)
{
    constexpr int32_t kcidLoFirst = 2, kcidLoLast = 450;
    const int32_t cid = pbasic ? pbasic->ClassId() : -1;
    return cid >= kcidLoFirst && cid <= kcidLoLast ? static_cast<CLo *>(pbasic) : nullptr;
}

CLo *PLoSpawn(SLoData *pdata, CSpawnable *pspawnOwner, CLo *ploParent, int spawnFlag);
// Create, start and complete in one step.
CLo *PLoSpawnComplete(SLoData *pdata, CSpawnable *pspawnOwner, CLo *ploParent, const SSpawnArgs *pargs);
// The task-graph instance of the object's task index (its first task slot); null without one.
const STaskInst *PTaskOfObject(const CLo *plo);
