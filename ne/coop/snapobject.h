#pragma once

#include "ne/coop/clientvarsnapshot.h"
#include "ne/core/ptrset.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLo;
class CSnapshotAuthorityListener;
class CSnapshotAuthorityThunk;
class CSnapshotComp;

// Flags of a replicated object.
constexpr uint32_t kfSnapObjCreated = 0x08;
constexpr uint32_t kfSnapObjDiesWithOwner = 0x40; // leaves the session with its owner, never adopted
constexpr uint32_t kfSnapObjSendPending = 0x80;   // the owner must send its object component
constexpr uint32_t kfSnapObjDeleteOnMigration = 0x100;
constexpr uint32_t kfSnapObjReelecting = 0x200; // an owner re-election runs: requests are refused

constexpr int kcSnapObjCompMax = 8;

// The replicated twin of one game object, entered in the session's object
// table under its id: its owner, the snapshot components it asked for and those
// it holds, and the machines' client-variable snapshots. Main thread.
class CSnapObject final : public IPtrSetWatcher
{
public:
    CSnapObject() = default;
    CSnapObject(const CSnapObject &) = delete;
    CSnapObject &operator=(const CSnapObject &) = delete;
    // Leaves the authority handle's back pointers and the session's pending requests.
    ~CSnapObject();

    // The component of that type, or null.
    CSnapshotComp *PComp(int type) const;
    // Holds the component (up to kcSnapObjCompMax); false when full.
    bool FAddComp(CSnapshotComp *pcomp);
    // Links the two both ways; the object is live. The game object is watched: when it dies
    // first the links are cleared, and a dynamic object this machine made for it and owns
    // leaves the session with it.
    void BindGameObject(CLo *plo);
    void OnTargetGone(void *pvTarget) override;
    // Clears both links; the object is unbound.
    void UnbindGameObject();
    // The game object lets go of its replicated object's components: when this machine
    // replicated it (kfSnapObjCreated, cleared here), every component after the object's own
    // takes the game object's state; otherwise each gives it all its fields.
    static void SyncOnRelease(CLo *plo);
    // Asks for ownership of the object: the live request's handle, or a new one, granted at
    // once when this machine owns the object, refused while an owner re-election runs, else
    // pending with "SnapReq" sent to the owner. The listener, when given, is attached. The
    // result carries the caller's reference.
    CSnapshotAuthorityThunk *RequestAuthority(CSnapshotAuthorityListener *plistener);
    // Queues "SnapReq" for the owner when the owner is known and is another machine.
    void SendSnapReq() const;

    uint32_t m_id = 0xffffffffu;  // net object id: slot nibble and 28-bit serial
    uint8_t m_idMachineOwner = 0; // the machine that owns the object
    CLo *m_pGameObject = nullptr; // the bound game object; null until bound
    std::vector<std::unique_ptr<CClientVarSnapshot>> m_apcvsnap; // the machines' client variables
    uint64_t m_grfComp = 0;                                      // bit n: asks for component type n
    uint32_t m_grf = 0;                                          // kfSnapObj*
    CSnapshotComp *m_apcomp[kcSnapObjCompMax] = {};              // owned only with m_fOwnsComps
    int32_t m_ccomp = 0;
    CSnapshotAuthorityThunk *m_phandleAuthority = nullptr; // weak: cleared when the handle dies
    uint8_t m_state = 0;                                   // 0 unbound, 3 live (bound to its game object)
    uint32_t m_epoch = 0;                                  // authority epoch, 5 bits on the wire
    int32_t m_tickReelectRequest = -14400; // game ticks: when its re-election was last asked for
    bool m_fOwnsComps = false;             // the session made the components: they die with the object

private:
    // The entry the game object's back-pointer set holds for this watcher.
    void *PvWatcherEntry()
    {
        return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(this)) |
                                        CPtrSet::kgrfWatcher);
    }
};
