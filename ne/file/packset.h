#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/file/vmregion.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CFaFile;
class CFaOp;
class CPack;
class CPackTicket;

// A named entry inside a loaded pack's data: other packs and the world find it by name.
struct SPackNamedEntry
{
    uint64_t hashName;
    CPack *ppack; // written by the binding pass
    // A spawn-set entry goes on with the rest of its definition (SSpawnSetDef).
};

// What the pack system reads of a kind: the rank of its named entries (lower wins; -1
// never wins), the index-binding table (0 none, 1 to 4) and its tickets' default I/O
// deadline (microseconds after now) and priority.
struct SPackKindProps
{
    int8_t rankEntry;
    int8_t tableBinding;
    int64_t dusDeadline;
    int32_t priority;
};
// Null outside 0..35.
const SPackKindProps *PPackKindProps(int kind);

// Hears public state changes of packs whose kind bit is in the mask.
using PfnPackStateChanged = void (*)(CPack *ppack, int32_t stateOld, int32_t stateNew, void *pvUser);

// A listener of the pack set, owned by whoever adds it; it may remove itself (or any
// other) from its callback.
struct SPackListener
{
    SPackListener *pNext = nullptr;
    SPackListener *pPrev = nullptr;
    PfnPackStateChanged pfn = nullptr;
    uint64_t grfKind = 0; // bit k: packs of kind k are reported
    void *pvUser = nullptr;
};

// The parsed content manifest: every pack of the installed content by name
// hash, sorted, with its ordinal, and the hash of each ordinal.
struct CPackManifest
{
    uint8_t m_abContentId[16] = {};
    int32_t m_cSecond = 0;             // the session layer's count
    CAry<uint64_t> m_aryhashSorted;    // ascending
    CAry<uint16_t> m_arywOrdinal;      // the ordinal of each sorted hash
    CAry<uint64_t> m_aryhashByOrdinal; // element i: the hash of ordinal i + 1
    CAry<int32_t> m_aryOrdinalByte;    // one signed byte per ordinal
};

// Parses a ".packman" file held in memory. Values past the end of a short file read as
// zeros; a negative count gives an empty manifest, and a count is never taken beyond the
// 65,535 packs that ordinals can name. Null only when no memory is left.
CPackManifest *PPackManifestParse(const void *pv, uint64_t cb);

// One pack a world wants, in the order the world lists them.
struct SPackWant
{
    CStr strName;
    uint64_t hashName;
    int32_t kind;
    int32_t stateTarget; // public state
    uint8_t fExclusive;  // started only when nothing was started before it
};

// A loaded pack's name as the world records it.
struct SPackNameRecord
{
    CStr strName;
    uint64_t hashName;
    uint64_t wExtra;
};

// The states of the manifest's load.
enum : uint8_t
{
    kstateManifestOpening = 0,
    kstateManifestReading = 1,
    kstateManifestClosing = 2,
    kstateManifestParsing = 3,
    kstateManifestIdle = 4,
};

// The pack set: the one registry of packs and their tickets. One global
// object; main thread.
class CPackSet
{
public:
    // Start-up phase 0: the page memory and the abandon flag.
    void Init();
    // Every frame: the pager, the tickets and the texture and mesh step,
    // within a time slice.
    void Tick();
    // Blocks until no ticket of the listed pack kinds is pending (every
    // ticket when ckind is 0).
    void PageInLoop(const int32_t *akind, int ckind);
    // Steps the listed tickets in three passes (unloads first, then packs not spawning,
    // then the rest) until the slice deadline, and compacts the array.
    void ProcessTickets();
    // Starts tickets for the wanted packs not yet in their target state, removing packs
    // wanted at state 0 from the world's list; true once nothing needed starting.
    bool ResolveWants(std::vector<SPackNameRecord> *parynameLoaded, const SPackWant *awant, int cwant);
    // Whether a ticket before this one belongs to a pack of an ancestor kind of its pack.
    bool FRelatedKindBusy(const CPackTicket *pticket) const;
    // With serial I/O on, whether some listed ticket's pack is in its file stages.
    bool FAnyPackInFileIo() const;
    void SetCurrentPack(CPack *ppack);
    // Tickets that have not completed yet.
    int32_t GetLoadsInFlight() const { return m_cTicketLive; }
    void AppendAllPacks(CAry<CPack *> *parypack) const;

    // The content manifest: opened, read whole, closed and parsed by PollManifest.
    void LoadManifest(const char *pszName);
    uint8_t PollManifest();
    void SetManifestState(uint8_t state);

    // The owners of the index tables rebuilt them: every pack of their kinds takes its word
    // again (kinds 8 and 12 also mark their spawned packs in their table's mask), or loses it.
    void RebindKind8();
    void RebindKind12();
    void RebindKinds26To28();
    void RebindKinds24To25();
    void UnbindKinds26To28();
    void UnbindKinds24To25();

    // The pack table: a pack inserts itself when constructed and leaves
    // when destroyed; the table holds no reference.
    void AddPack(CPack *ppack);
    void RemovePack(CPack *ppack);
    // The pack of that name hash, or null.
    CPack *PPackFind(uint64_t hashName) const;
    // Lists a new ticket (the array takes its own reference).
    void AddTicket(CPackTicket *pticket);
    // Empties the ticket's slot (dropping the array's reference) and unlists it.
    void RemoveTicket(CPackTicket *pticket);

    // The named-entry map: records inside loaded packs, registered while bound.
    void RegisterEntry(SPackNamedEntry *pentry);
    void UnregisterEntry(SPackNamedEntry *pentry);

    void AddListener(SPackListener *plistener);
    void RemoveListener(SPackListener *plistener);
    // A pack's public state changed: the spawned counts, the index binding's owner and
    // every listener of the pack's kind hear it.
    void NotifyStateChange(CPack *ppack, int32_t stateOld, int32_t stateNew);

    // Replaces the held manifest (the set owns it; null for none) and gives
    // every pack its ordinal again.
    void SetManifest(CPackManifest *pmanifest);

    uint8_t m_fImmediateRelease = 0;      // section memory goes back at once, not at the next tick
    int32_t m_cAbandon = 0;               // while not 0, new tickets with a requested state are abandoned
    CPackManifest *m_pmanifest = nullptr; // owned; null until one is read
    CFaFile *m_pfileManifest = nullptr;   // one handle reference while loading
    CFaOp *m_popManifest = nullptr;
    uint8_t *m_pbManifest = nullptr;
    int64_t m_cbManifest = 0;
    uint8_t m_stateManifest = kstateManifestIdle;
    CPack *m_ppackKind18 = nullptr; // their export tables answer external links
    CPack *m_ppackKind2 = nullptr;
    int64_t m_tickSliceDeadline = 0; // performance-counter ticks; 0 outside a tick
    int64_t m_usNow = 0;             // the file system's clock at the tick's start
    uint8_t m_fProgress = 0;         // some pack changed its internal state in a pass
    uint8_t m_fPageInLoop = 0;
    uint8_t m_fTexturePump = 0; // a pack waits for the texture and mesh manager
    uint8_t m_fSerialIo = 0;    // one pack at a time in the file stages
    float m_aflBudget[3] = {0.1f, 0.4f, 0.9f};
    CAry<CPack *> m_apack;            // the pack table
    CAry<CPackTicket *> m_arypticket; // counted; slots may be null
    int32_t m_cTicketLive = 0;
    SPackListener *m_plistenerHead = nullptr;
    SPackListener *m_plistenerTail = nullptr;
    // Running walks over the listeners: each cursor is the node to visit next.
    struct SListenerWalk
    {
        SPackListener *plistenerNext;
        SListenerWalk *pwalkOuter;
    };
    SListenerWalk *m_pwalkListener = nullptr;
    int32_t m_acSpawned[36] = {};    // per kind, packs whose public state is 4, 5 or 6
    CPack *m_ppackCurrent = nullptr; // the pack being stepped, one reference
    std::unordered_multimap<uint64_t, SPackNamedEntry *> m_mmentry;
    // The set's virtual-memory region, its allocations and their owners; empty until packs
    // stream into it.
    CVmRegion m_vmregion;
    CAry<void *> m_arypvRegion{MEMK_StreamMisc};
    int32_t m_aidRegion[2] = {-1, -1};
};

// The named entry of that name: the given pack's own when it has one (only while it is
// spawned, or spawning as the set's current pack), else the spawned pack's whose kind
// ranks best; null when none.
SPackNamedEntry *PPackEntryFind(CPackSet *pset, CPack *ppack, uint64_t hashName);

// The manifest ordinal of the pack of that name hash: a binary search of the
// sorted hashes; 0xffff when there is no manifest or the hash is not in it.
uint16_t FindHashInSortedTable(const CPackSet *pset, uint64_t hash);
// The name hash of a manifest ordinal; -1 outside the manifest.
uint64_t HashOfPackOrdinal(const CPackSet *pset, uint16_t ordinal);

extern CPackSet g_packset;

// Whether freed section memory goes back at once: inside a blocking load or while the
// set's immediate-release flag is on.
bool FImmediateRelease(const CPackSet *pset);

// While not -1, a component waits for its packs in CPackSet::PageInLoop (the
// value is the component's own: 1 at start-up, 2 and 3 elsewhere) and freed
// section memory is released at once. Main thread.
constexpr int32_t kscopeNoBlockingLoad = -1;
constexpr int32_t kscopeBlockingLoadStartup = 1;
extern int32_t g_scopeBlockingLoad;

// Public pack states that tickets ask for.
constexpr int32_t kstatePackUnloaded = 0;
constexpr int32_t kstatePackLoaded = 3;
constexpr int32_t kstatePackSpawning = 5;
constexpr int32_t kstatePackSpawned = 6;

// The pack of that name (a new reference), made with the kind when the set has none; an
// existing pack keeps its kind.
CPack *PPackFindOrCreate(CPackSet *pset, const char *pszName, int32_t kind);
// The path a pack's file is opened by: "<name>.xpps" below the pack root.
CStr PackFilePath(const char *pszName, int32_t kind);
// The same by name hash, for packs known only by their hash.
CPack *PPackFindOrCreateHash(CPackSet *pset, uint64_t hashName, int32_t kind);

// Finds or creates the pack of that name and asks it to reach the state by the deadline
// (file-system clock); the ticket (a new reference), or null.
CPackTicket *PPackLoadByName(CPackSet *pset, const char *pszName, int32_t kind, int32_t stateRequested,
                             int64_t usDeadline, int32_t priority);
