#pragma once

#include "ne/core/allocstack.h"
#include "ne/core/str.h"
#include "ne/object/lolinks.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CAnimSet;
class CLo;
class CProxyFile;
class CSpawnSet;
struct STexmanOwnerTable;
class CPack;
class CPackTicket;
class CPackHeader;
class CFaFile;
class CFaOp;
struct SPackSection;

constexpr int32_t kcidPack = 533;

// The link of one object into one pack's object list: the first is embedded
// in the object, further ones come from a slot heap, chained from the
// embedded link's first word.
struct SPackLink
{
    SPackLink *m_plinkExtra = nullptr; // the next pooled link of the same object
    CLo *m_plo = nullptr;              // the object
    CPack *m_ppack = nullptr;          // null while the link is in no pack
    SPackLink *m_plinkNext = nullptr;  // the pack's object list
    SPackLink *m_plinkPrev = nullptr;
};

// A node of a pack's clip-stack list (pool "CPackCsFree"): a clip stack of one of the pack's
// animation sets, named by its index in the clip-stack pool.
struct SPackClipStackNode
{
    CAnimSet *m_panimset = nullptr;
    int32_t m_iclipstack = -1;
    SPackClipStackNode *m_pnext = nullptr;
    SPackClipStackNode *m_pprev = nullptr;
};

// One loaded section's read: its memory and the request filling it.
struct SPackLoadPageContext
{
    enum : int32_t
    {
        kWaiting = 0,
        kReading = 1,
        kRead = 2,
        kHandled = 3,
        kReleased = 4,
    };
    int32_t state = kWaiting;
    SPackSection *psection = nullptr;
    CFaOp *pop = nullptr;    // the read, one handle reference
    int32_t frameFirst = -1; // the first allocation attempt's pack frame
    void *pv = nullptr;
    int32_t cb = 0;
    int32_t ib = 0; // in the file
};

// The working data of the state the pack is in; reset whenever the state changes.
struct SPackStepCtx
{
    int64_t usNowLast = 0;
    int64_t usEstimate = 0;
    CFaOp *pop = nullptr;           // the pending header, TOC or stat request
    CPackHeader *pheader = nullptr; // the header being read, one reference
    int32_t err = 0;                // the section stage's error, 0 without one
    int32_t iLoadNext = 0;          // the first load context not yet handled
    uint8_t fReadDone = 0;          // some section read completed
    int64_t usDeadlineLast = 0;     // given to the section reads
    int32_t priorityLast = 5;
    int32_t isection = 0; // the bind pass resumes here
    int32_t ifixup = 0;
    int32_t iSpawnPhase = 0; // 0 definitions, 1 members, 2 gather
    int32_t iSpawnItem = 0;
    uint8_t fStat = 0; // the kind-31 stat was queued
};

// A pack: the engine's unit of loadable content, one ".xpps" file loaded, linked,
// activated and dropped as a whole. Its life is one state machine of 23 internal states
// stepped only through its active ticket, seen from outside as seven public states.
// Main thread.
class CPack : public CBasic
{
public:
    // Inserts itself into the pack set; the binding word is looked up by kind.
    CPack(uint64_t hashName, int8_t kind);
    CPack(const char *pszName, uint64_t hashName, int8_t kind);
    // Empties the object list, releases what the pack still holds and leaves the pack set.
    ~CPack() override;
    QM_CLASS_IDENTITY(kcidPack)

    // Appends to and unlinks from the object list; a pack of kind 8 counts
    // the solid objects among them (never below 0).
    void AddObject(SPackLink *plink);
    void RemoveObject(SPackLink *plink);

    // Registers a clip stack of one of the pack's animation sets, so that the pack releases it
    // if it unloads first; a stack registered elsewhere is taken over. Nothing when the node
    // pool is out or no clip stack has that index.
    void PushClipStack(CAnimSet *panimset, int32_t iclipstack);
    // Takes a clip stack off this pack's list; nothing when it is not on it.
    void PopClipStack(CAnimSet *panimset, int32_t iclipstack);
    // Releases every clip stack still registered (each leaves the list as it goes).
    void ReleaseClipStacks();
    // Unlinks the node and returns it to its pool.
    void UnlinkClipStackNode(SPackClipStackNode *pnode);

    // The index table's two maps, whose first two words are their lengths: an object's
    // position to its external index, and back; -1 without a table or for an index
    // outside its map.
    int32_t LookupIndexTableDirect(int32_t i) const;
    int32_t LookupIndexTable(int32_t i) const;

    // Runs the current state's step action until the state stops changing.
    void Step();
    // Leaves the current state for another and runs its entry action.
    void SetState(int32_t state);
    // The pack's sections once its TOC is loaded; 0 before.
    int32_t CSection() const;
    SPackSection *ASection() const;
    // The address of [offset, offset + cb) of the pack's offset space when all of it lies
    // in one loaded section; null otherwise.
    void *PvOffset(int64_t offset, uint64_t cb, int32_t *pisectionCursor) const;
    // Whether [pv, pv + cb) lies inside the memory of one of the pack's loaded sections.
    bool FOwnsRange(const void *pv, uint64_t cb) const;

    float m_matPlacement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CStr m_strName;
    uint64_t m_hashName;
    CPackHeader *m_pheader = nullptr;   // one reference
    uint64_t *m_pObjectTable = nullptr; // word 0 the count, then the objects' addresses
    uint64_t m_cObjectRoom = 0;         // the entries the table's section has room for
    void *m_pvThirdTable = nullptr;
    void *m_pvExportTable = nullptr;
    void *m_pvSpawnSetRecord = nullptr;
    int8_t m_kind;
    int8_t m_statePublic = 0;          // 0 unloaded ... 6 spawned
    uint8_t m_fLimit = 0xff;           // 0 when the kind's spawn limit applies
    int16_t m_iManifest = -1;          // the manifest ordinal; -1 when none
    STexmanOwnerTable *m_ptexowner = nullptr; // textures requested on the pack's behalf
    CSpawnSet *m_pspawnset = nullptr;  // counted while spawning or spawned
    SPackLink *m_plinkFirst = nullptr; // the objects made from the pack
    SPackLink *m_plinkLast = nullptr;
    SPackClipStackNode *m_pcsnodeFirst = nullptr; // the clip stacks registered with the pack
    SPackClipStackNode *m_pcsnodeLast = nullptr;
    int32_t m_cObject = 0;                  // kind 8: the solid objects among them
    int32_t m_state = 2;                    // internal, 0 to 22
    int32_t m_frameState = 0;               // the pack frame the state was entered in
    CPackTicket *m_pticketActive = nullptr; // the ticket steering the pack, not counted
    int32_t m_err = 0;                      // the load's error code 3 to 8, 0 without one
    uint8_t m_fPinned = 0;                  // the pack holds a reference on itself
    uint32_t m_wBinding = 0;                // index | (table << 16), table 1 to 4; 0 unbound
    int32_t *m_pnIndexTable = nullptr;      // the index table in the pack's data, or null
    CFaFile *m_pfile = nullptr;             // the open pack file, one handle reference
    int64_t m_tFileStamp = 0;               // kind 31: the file's modification time
    SPackStepCtx m_ctx;
    CAry<SPackLoadPageContext> m_aryloadctx;
    CAllocLinear m_allocMisc; // call-site records and the like; freed on unload
    SLoList m_lolistTop;      // counted: objects of the pack's set attached to nothing
};
// The binding word of a new pack of that kind and name hash: index | (table << 16), 0
// when its kind's table does not list it.
uint32_t PackBindingWord(int kind, uint64_t hashName);
// Tells the owner of the pack's index table (conversations, object groups) of a public state
// change.
void PackBindingStateChanged(const CPack *ppack, int32_t stateOld, int32_t stateNew);
// Asks the texture and mesh manager for a resource on the pack's behalf, at a request class.
void RequestTexmanResource(CPack *ppack, uint64_t hash, int32_t kind);

// The first definition record of the pack's spawn set: the root node whose
// objects a path into the pack starts from; null without a set.
CProxyFile *PObjectDefinitionClass(const CPack *ppack);

// The loaded world pack (kinds 1, 3 and 22), set by the pack state machine
// when such a pack is linked; null while no world pack is loaded. Main thread.
extern CPack *g_ppackWorld;

inline bool FWorldPackLoaded()
{
    return g_ppackWorld != nullptr;
}
