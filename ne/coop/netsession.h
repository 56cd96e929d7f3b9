#pragma once

#include "ne/coop/netreceipts.h"
#include "ne/core/hashmap.h"
#include "ne/core/slotheap.h"
#include "ne/online/platformidentity.h"
#include "ne/world/arrivalrecord.h"
#include "ne/world/contentid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitReader;
class CClientNameSnapshotComp;
class CLo;
class CMemberStatusSnapshotComp;
class CNetPeer;
class CSnapObject;

// A replicated event's handler: its id and the message's bits after the id.
using PfnNetEvent = void (*)(int idEvent, CBitReader &reader);

constexpr int kcNetEventMax = 64;

// One registered replicated event.
struct SNetEventDesc
{
    const char *m_pszName = nullptr;
    PfnNetEvent m_pfn = nullptr;
    uint32_t m_grf = 0;
};

constexpr int kcwNetEventPayload = 10; // room for "MemberUse" with all ten serials

// A replicated event queued for sending: to every game peer (idMachine -1) or to one, into its
// first or second outgoing queue.
struct SNetEventOut
{
    int32_t m_idEvent;
    uint32_t m_grf;
    int32_t m_idMachine;
    bool m_fFirstQueue;
    int32_t m_cbit;
    uint32_t m_aw[kcwNetEventPayload]; // the payload, most significant bit first
};

// Called with the replicated object and the subscriber's data.
using PfnSnapshotEvent = void (*)(CSnapObject *psnapobj, void *pvData);

// One subscription to the snapshot events of an object id, in the id's list.
struct SSnapshotEventSubscription
{
    SSnapshotEventSubscription *m_pNext;
    SSnapshotEventSubscription *m_pPrev;
    PfnSnapshotEvent m_pfnHandler;
    void *m_pvData;
    int32_t m_kind; // -1 until filled
    uint32_t m_id;
};
static_assert(sizeof(SSnapshotEventSubscription) == 40);
static_assert(offsetof(SSnapshotEventSubscription, m_kind) == 32);

// Net object ids: the top nibble is the creating member slot (8: a static
// object of a pack), the low 28 bits a serial.
constexpr int kcNetSlotNibble = 10; // nibbles 0..9 have a high-water serial
constexpr uint32_t kNetNibbleStatic = 8;
constexpr uint32_t kNetSerialMask = 0x0fffffffu;

constexpr int32_t kNetRoleAuthority = 3;
constexpr int kcNetMemberSlot = 10;

// The one co-op session object of the process, reached through PNetSession.
// Only its object table and snapshot-event subscriptions so far; with no
// session running the table stays empty and every lookup answers null.
// Main thread only, no lock.
class CNetSession
{
public:
    CNetSession();
    ~CNetSession();
    CNetSession(const CNetSession &) = delete;
    CNetSession &operator=(const CNetSession &) = delete;

    // Enters the object under its id; an id already taken keeps its object
    // and the new one is not entered (false).
    bool InsertObject(CSnapObject *psnapobj, const char *pszReason);
    // The table step of destroying an object: forgets the id.
    void RemoveFromObjectTable(uint32_t id);
    // Null when the table is empty or the id unknown.
    CSnapObject *PSnapObjectById(uint32_t id) const;

    // A handle (slot index) for the subscription, -1 when none could be made.
    int SubscribeSnapshotEvent(int kind, uint32_t id, PfnSnapshotEvent pfnHandler, void *pvData);
    // Unknown or already returned handles are ignored.
    void UnsubscribeSnapshotEvent(int hsub);
    // Calls the subscribers of the object's id with this kind, in the order
    // they subscribed; they may unsubscribe any subscription meanwhile. Run
    // once an object added by a peer has been bound to its game object.
    void NotifySnapshotEvent(int kind, CSnapObject *psnapobj);

    // Start-up phase 2, before any session can exist: the message and snapshot component
    // type tables.
    void BuildRegistry();
    // End of start-up phase 2, after signaling has started: the process hosts a session of
    // its own until someone joins.
    void StartLocalSession();
    // Every frame after the transport pumps and before the world update: what arrived.
    void ReceiveStep();
    // Every frame after the voice-chat tick: the session's main update and send step.
    void UpdateConnection();

    // The connection as a warp sees it: 3 outside a session (playing alone), 4 while connecting,
    // 5 connected as a client of a host.
    int32_t GetConnectionState() const { return m_stateConnection; }
    // Drops every peer, giving the reason; the platform session is left unless a switch to
    // another host is pending.
    void DisconnectAll(const char *pszReason);
    // Starts connecting to that host: the session waits for it (state 4).
    void ConnectToHost(const SSessionMember &memberHost);
    // The local player's member slot; -1 outside a session.
    int8_t LocalSlot() const;
    // The host's connection is busy with a request of its own; no transport reports it yet.
    bool FIsBusy() const { return false; }
    // Members whose team value equals team.
    int32_t CMembersOnTeam(int32_t team) const;
    // The local world's replicated objects are (not) current.
    void MarkWorldLoaded() { m_fWorldLoaded = 1; }
    void MarkWorldNotLoaded()
    {
        m_fWorldLoaded = 0;
        m_fWorldLoadedToHost = 0;
    }
    // A world load has ended: the host's record learns that this machine's world is loaded.
    void NotifyWorldLoadedToHost() { m_fWorldLoadedToHost = 1; }
    void ResetSpawnRecordState() { m_stateSpawnRecord = -1; }
    // The peer slot of a resolved address; 0xff while it maps to none.
    uint8_t SlotForAddress(uint64_t addr) const;
    // The member slot of a player's identity: its peer's, else the slot table's; 0xff when no
    // slot holds it.
    uint8_t SlotForAddress(const SPlatformId &id) const;
    // The identity and account of a slot's player: its peer's, else the slot table's while the
    // slot is not free; kind -1 and account 0 when none.
    SSessionMember SlotMemberRecord(int8_t slot) const;
    // A member slot's entry changed state: present (1) or left (0). The online services keep
    // the slot's friend record and platform session records in step, and scripts hear of it
    // (ClientConnectionChange); other states tell nobody.
    void OnMemberStatusChanged(int8_t slot, int32_t state);
    // The account id of a slot's player: our own for the local slot (0 while offline), else
    // as SlotMemberRecord; 0 when no player holds the slot.
    uint64_t PlayerIdOfSlot(int8_t slot) const;

    // Peers (netsessionpeers.cpp): one per remote machine, at most one per member slot.
    // The peer of that identity (account ids compared, not the second id), or a new one without a
    // slot; null when all ten exist.
    CNetPeer *PPeerForAddress(const SSessionMember &identity, uint32_t nonce, int32_t peerclass);
    CNetPeer *PPeerByAddress(const SSessionMember &identity) const;
    // Null for -1 and for slots no peer holds.
    CNetPeer *PPeerById(int8_t slot) const;
    bool FHasPeerKey(int32_t peerclass) const;
    // The peer now speaks for that member slot (255 none).
    void SetPeerSlot(CNetPeer *ppeer, uint8_t slot);
    // Forgets the peer and frees it; on the machine that keeps the slot table its member's slot
    // is left.
    void RemovePeer(CNetPeer *ppeer);
    // The slot table is this machine's own: the local slot owns the session object.
    bool FKeepsMemberTable() const;
    void RemoveAllPeers();

    // Member use (netsessionmembers.cpp). The send step's member-use step, while in a session:
    // frees left slots nobody uses any more, offers their orphaned objects for re-election, and a
    // client tells the host which slots it has released.
    void UpdateMemberUse();
    // Queues "MemberUse" for the peer: the in-use mask, and the serials of the value mask's
    // slots.
    void SendMemberUse(CNetPeer *ppeer, uint32_t grfInUse, uint32_t grfValue,
                       const uint32_t (&aserial)[kcNetMemberSlot]);
    // Host: a member's "MemberUse" from the machine of that slot.
    void OnMemberUse(uint8_t slotSender, CBitReader &reader);
    // Clears from the mask every slot that still owns a pack.
    void MaskMembersInUse(uint32_t *pgrfSlot) const;
    // Starts an owner re-election of an object whose owner has left.
    void BeginOwnerResolve(CSnapObject *psnapobj, uint32_t epoch);
    // Asks the host for this client's spawn record.
    void SendSpawnRecordRequest(uint32_t grf, uint32_t grf2, int32_t id);
    void CancelSpawnRecordRequest() { m_stateSpawnRecord = -1; }
    void NotifyHostWorldUsable() { m_fHostWorldUsable = 1; }

    // Replicated events: registration, and a received one handed to its handler (false for an
    // id nobody registered).
    void RegisterEvent(const char *pszName, PfnNetEvent pfn, int idEvent, uint32_t grf);
    // The handler learns the sender's slot from m_slotEventSender.
    bool FDispatchEvent(int idEvent, CBitReader &reader, uint8_t slotSender = 0xff);
    // Queues an event for the game peers (peer class mask 1) or for the peer of one machine.
    void BroadcastEvent(const SNetEventOut &event);
    void QueueEventToPeer(const SNetEventOut &event);
    // This machine holds the authoritative role (3): alone, it is its own host.
    bool FIsHost() const { return m_role == kNetRoleAuthority; }

    // Whether the machine is a peer of the session.
    bool FIsPeer(uint8_t idMachine) const { return idMachine < 32 && ((m_grfPeer >> idMachine) & 1) != 0; }

    // The public state of the pack of a manifest ordinal as the pack system last reported it
    // (netsessionpacks.cpp); -1 for an ordinal never reported.
    int PackStateOfOrdinal(int ordinal) const;

    // Replicated objects (netsessionobjects.cpp). A new object of that owner (-1: this machine)
    // with the components of the mask that have a type here (the slot table, type 0, the object's
    // own, type 1, a member's record, type 7, the transform, type 10, and the breakable, type 11),
    // in ascending type order; the object owns them.
    CSnapObject *PCreateSnapObject(uint64_t grfComp, int idMachineOwner = -1);
    // Enters the object under a given id (a static pack object's); the owner stays as set.
    void RegisterStatic(CSnapObject *psnapobj, uint32_t id);
    // Gives the object the next id of the local slot, makes this machine its owner and enters it.
    void RegisterDynamic(CSnapObject *psnapobj);
    // The replicated object of a spawned game object: a pack's static member binds the object
    // already registered under its static id, if any; otherwise a new object with the game
    // object's components is registered (static or dynamic) and tied to it through its object
    // component. Null when no object could be made.
    CSnapObject *ReplicateGameObject(CLo *plo);
    // Takes the object out of the table and frees it (and the components it owns).
    void DestroyObject(CSnapObject *psnapobj);

    // The pending authority requests: an object enters when its request is sent and leaves
    // when it is answered or the object goes.
    void AddPendingAuthority(uint32_t id);
    void RemovePendingAuthority(uint32_t id);
    bool FAuthorityPending(uint32_t id) const;

    // Keeps the serials of a slot above every id seen from the network;
    // static ids and nibbles without a slot have no counter.
    void RaiseSerialHighWater(uint32_t id);

    CHashMap m_mapObject;         // id -> CSnapObject*, bucket = id mod count
    uint8_t m_idMachineLocal = 0; // this machine's id in the session
    CHashMap m_mapSubscription;   // id -> first subscription of the id's list
    uint32_t m_anSerialHighWater[kcNetSlotNibble] = {};
    uint32_t m_serialNext = 0; // the next serial of this machine's dynamic objects
    SNetEventDesc m_aevent[kcNetEventMax];
    uint8_t m_slotEventSender = 0xff; // the sending peer's slot while a handler runs
    uint32_t m_grfPeer = 0;           // bit per machine id of the session's peers
    // Non-zero while the session runs on its host's shared configuration.
    uint8_t m_slotIndex = 0;
    int32_t m_role = kNetRoleAuthority;
    int32_t m_stateConnection = 3;
    int32_t m_coopLinkState = 0; // the session's co-op link: active in states 1 and 2
    uint8_t m_fWorldLoaded = 0;
    uint8_t m_fWorldLoadedToHost = 0; // told to the host's record since the last unload
    int32_t m_stateSpawnRecord = -1; // -1 none, 0 requested, 1 waiting, 2 received
    int32_t m_cDisconnectAll = 0;
    const char *m_pszDisconnectReason = nullptr; // the last reason given to DisconnectAll
    // The join handshake: 0 requesting, 1 told to run ping tests, 2 done (joins may start).
    int32_t m_stateJoinHandshake = 2;
    // -1 none, 0 leave the current session, 1 switch to the host named next.
    int32_t m_pendingSwitch = -1;
    SSessionMember m_memberHost = SSessionMember::None(); // the host connected or connecting to
    // The slot table of the session object (type 0); null outside a session.
    CMemberStatusSnapshotComp *m_pcompMember = nullptr;
    CNetReceipts m_receipts{this};
    CNetPeer *m_appeer[kcNetMemberSlot] = {}; // owned; the first m_cpeer are live
    int32_t m_cpeer = 0;
    CNetPeer *m_ppeerHost = nullptr; // the host's peer; null on the host
    uint8_t m_fLeaveRequest = 0;     // the next peer sweep ends the session
    uint8_t m_fPeerSweep = 0;        // a peer has gone or must go: sweep the peer list
    // The listed member records (CClientNameSnapshotComp), in the order they were made.
    CClientNameSnapshotComp *m_pmemberFirst = nullptr;
    CClientNameSnapshotComp *m_pmemberLast = nullptr;
    // The session's members as the online services see them.
    struct SMemberRecord
    {
        uint64_t accountId;
        int32_t team; // team-fight team, -1 none
    };
    std::vector<SMemberRecord> m_amemberrec;
    // Peer addresses waiting to be resolved, and when they arrived (game ticks; -14400 none).
    std::vector<uint64_t> m_aaddrPending;
    std::vector<uint64_t> m_aaddrPeer; // resolved addresses by peer slot
    int32_t m_tickAddrPending = -14400;
    int32_t m_idRequestCur = 0; // the session's current request id
    int32_t m_cSpawnRecordRequest = 0;
    uint8_t m_fHostWorldUsable = 0;
    // The host's record as a client sees it.
    uint8_t m_fHostRecord = 0;
    uint32_t m_wHostReady = 0;
    uint8_t m_fHostAnswer = 0;
    uint8_t m_abHostWorldId[16] = {};
    int64_t m_idHostMission = -1; // the host's tracked mission, -1 none
    uint8_t m_gamemodeHost = 255; // the host's game mode, 255 none
    SContentId m_contentidHost;   // the host's content set
    uint8_t m_abHostContentId[16] = {}; // the content id of the host's pack manifest
    SArrivalSpawnRecord m_arecHostSpawn[kcNetMemberSlot]; // the host's spawn record per member slot
    // This machine's arrival: a client's taken from the host's records (its warp's arrival reads
    // it), a host's own handed over by its warp.
    SArrivalSpawnRecord m_recArrival;
    // The content set this machine runs; a warp in the co-op mode leaves a host whose set differs.
    SContentId m_contentidLocal;
    // Events waiting for the transport, which sends them with the connection update.
    std::vector<SNetEventOut> m_aeventOut;
    // Pending authority requests by object id, with the seconds until "SnapReq" goes again.
    struct SAuthorityPending
    {
        uint32_t id;
        float dtResend; // seconds
    };
    std::vector<SAuthorityPending> m_aauthpending;
    // By manifest ordinal (index 0 unused): the reported public state of its pack, -1 unknown.
    std::vector<int8_t> m_astatePackByOrdinal;

private:
    // A walk over a subscription list in progress; unsubscribing moves its
    // next step off the record that goes.
    struct SSubscriptionWalk
    {
        SSnapshotEventSubscription *m_psubNext;
        SSubscriptionWalk *m_pwalkOuter;
    };

    SSnapshotEventSubscription *PSubscriptionFirst(uint32_t id) const;
    SSubscriptionWalk *m_pwalkInner = nullptr;
};

CNetSession *PNetSession();
extern CNetSession g_netsession;

// The member-slot protocol's message: "MemberUse".
void RegisterMemberUseEvent(CNetSession *psession);

// Game ticks before which joining the co-op mode is held off; -14400 never.
extern int32_t g_tickJoinHoldOff;
