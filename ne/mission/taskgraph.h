#pragma once

#include "ne/core/ary.h"
#include "ne/core/refary.h"

#include <cstddef>
#include <cstdint>

// The records of the compiled mission task graph as the manager reads them once the image is
// linked (pointers fixed up), the task path, and the live per-instance and per-node records.
// The image is read-only; live state is kept in the manager's arrays. Main thread.

struct SBlackboardPredicateList;

// The most hashes a task path holds.
constexpr int kcTaskPathMax = 5;
// Instance and node indices are 16-bit signed.
constexpr int kcTaskInstMax = 32767;
constexpr int kcTaskNodeMax = 32767;
// Deepest parent chain of a node (the task path's node levels).
constexpr int kcTaskNodeDepthMax = kcTaskPathMax;

// A task named across builds: name hashes, root first.
struct STaskPath
{
    uint64_t m_ahash[kcTaskPathMax] = {};
    int32_t m_c = 0;

    bool operator==(const STaskPath &path) const;
    // By count first, then by the first differing hash as signed 64-bit values.
    bool operator<(const STaskPath &path) const;
    // False when full.
    bool FAppend(uint64_t hash);
};

// Run state of an instance.
enum TGTS : int32_t
{
    TGTS_Unavailable = 0,
    TGTS_Available = 1,
    TGTS_Complete = 2,
};

// Status of a node.
enum MISSIONS : int32_t
{
    MISSIONS_Unavailable = 0,
    MISSIONS_Locked = 1,
    MISSIONS_Available = 2,
    MISSIONS_Active = 3,
    MISSIONS_Complete = 4,
};

// Join kinds of an instance over its predecessors; other values never join.
enum TGTRLK : uint8_t
{
    TGTRLK_AllPrevTasks = 0,
    TGTRLK_AnyPrevTask = 1,
};

// Commit reasons.
enum TSEEKK : int32_t
{
    TSEEKK_None = 0,
    TSEEKK_DevScrub = 1,
    TSEEKK_Rollback = 2,
    TSEEKK_LoadGameState = 3,
    TSEEKK_PackSpawned = 4,
    TSEEKK_PostPolycut = 5,
    TSEEKK_NewGamePlus = 6,
};

// Element kinds the core reads.
enum TASKELEMK : uint8_t
{
    TASKELEMK_AutoComplete = 1,
    TASKELEMK_BitList = 2,
    TASKELEMK_WorldOrigin = 3, // m_hash the world id, m_pszWorld its name
    TASKELEMK_Reward = 8,
    TASKELEMK_Fact = 9,
    TASKELEMK_Rule = 10,
    TASKELEMK_RewardIndexA = 11,
    TASKELEMK_RewardIndexB = 12,
    TASKELEMK_TriggerA = 13,
    TASKELEMK_TriggerB = 14,
    TASKELEMK_Flag = 15,
    TASKELEMK_RewardUnlock = 21,
    TASKELEMK_TriggerC = 25,
    TASKELEMK_TriggerD = 26,
    TASKELEMK_TriggerE = 29,
    TASKELEMK_Trophy = 30,
    TASKELEMK_NodeFlagSource = 38,
};

// Fact element operations.
enum FACTOPK : int32_t
{
    FACTOPK_Set = 0,
    FACTOPK_Add = 1,
    FACTOPK_Subtract = 2,
};

// Task flag bits.
constexpr uint8_t kgrfTaskNotNew = 0x01;
constexpr uint8_t kgrfTaskRumour = 0x08;
constexpr uint8_t kgrfTaskDiscovered = 0x10;
constexpr uint8_t kgrfTaskAcknowledged = 0x20;

// A scalar script value as the image stores it (bool, int or float in the payload's low half).
struct STaskVariantRaw
{
    int32_t type;
    uint32_t uPad;
    uint64_t payload;
};
static_assert(sizeof(STaskVariantRaw) == 16);
class CVariant;
// The script value of an image value (void for any kind but bool, int and float).
CVariant VariantFromTaskRaw(const STaskVariantRaw &raw);

// One element of an instance. The fields past the header depend on the kind:
//  fact (9): m_n operation, m_hash the fact, m_var the value, m_nOperand the add/subtract amount;
//  rule (10): m_prule the predicate list;
//  triggers (13, 14, 25, 26, 29): m_hashName the object or message;
//  trophies (30): m_n the trophy, m_nSecond the threshold run state;
//  auto-complete (1): the fields read by FAutoCompleteAllowed, at 4, 12, 16, 20, 21, 22;
//  bit list (2): m_n the byte count, m_pbBits that many bytes of bits.
struct STaskElement
{
    uint8_t m_kind;
    uint8_t m_bFlag;
    uint8_t m_abPad[2];
    int32_t m_n; // operation or amount; for kind 1 the blocking text language
    union {
        uint64_t m_hash;
        const SBlackboardPredicateList *m_prule;
        const uint8_t *m_pbBits;
        struct
        {
            int32_t m_nSecond;            // a threshold, currency or index, by kind
            int32_t m_nLanguage2Required; // -1 none
        };
    };
    union {
        STaskVariantRaw m_var;
        struct
        {
            int32_t m_nLanguage2Forbidden; // -1 none
            uint8_t m_fActivity;
            uint8_t m_fNewGamePlus;
            uint8_t m_fLastGame;
            uint8_t m_bPadAc;
            uint64_t m_hashName; // triggers
        };
        const char *m_pszWorld; // world origins: the world's name, null for none
    };
    int32_t m_nOperand;
    int32_t m_nPad;
};
static_assert(sizeof(STaskElement) == 0x28);
static_assert(offsetof(STaskElement, m_n) == 4 && offsetof(STaskElement, m_nLanguage2Required) == 12);
static_assert(offsetof(STaskElement, m_nLanguage2Forbidden) == 16 &&
              offsetof(STaskElement, m_fActivity) == 20);
static_assert(offsetof(STaskElement, m_fLastGame) == 22 && offsetof(STaskElement, m_hashName) == 0x18);

struct STaskNode;

// One task instance.
struct STaskInst
{
    uint64_t m_hash; // -1: unnamed
    int16_t m_i;
    int16_t m_iNode; // -1: none
    uint8_t m_abPad0[0x14];
    uint8_t m_bListsNode; // non-zero: the instance's flags feed its node's flags
    uint8_t m_bPad1;
    uint16_t m_cNext;
    uint16_t m_iNextFirst; // in the link pool
    uint16_t m_cPrev;
    uint16_t m_iPrevFirst;
    uint16_t m_cWatcher;
    uint16_t m_iWatcherFirst;
    uint8_t m_closek; // 0: closed while A complete; 1: while A complete and B not; else none
    uint8_t m_bPad2;
    uint16_t m_iCloseA;
    uint16_t m_iCloseB;
    uint8_t m_abPad3[4];
    const STaskElement *const *m_apelem;
    int32_t m_celem;
    int32_t m_nPad4;
    uint64_t m_grfElemKind; // bit k: an element of kind k is present
    int8_t m_iGameMode;     // -1: every mode
    uint8_t m_grfSave;      // bit 0 keep while available, bit 1 while complete
    uint8_t m_outcomek;     // 0 node active, 1 node complete, 255 none
    uint8_t m_joink;        // TGTRLK
    uint8_t m_fHostOnly;
    uint8_t m_bCarry;
    uint8_t m_abPad5[2];
    int32_t m_iBranchSlot; // -1: none
    int32_t m_nPad6;

    bool FHasElemKind(int kind) const { return (m_grfElemKind >> (kind & 63)) & 1; }
    // The last element of the kind, null when the mask lacks it.
    const STaskElement *PLastElemOfKind(uint8_t kind) const;
    // The owning node record (alias or not), null for none.
    const STaskNode *PNode() const;
};
static_assert(sizeof(STaskInst) == 0x60);
static_assert(offsetof(STaskInst, m_iNode) == 0x0a && offsetof(STaskInst, m_bListsNode) == 0x20);
static_assert(offsetof(STaskInst, m_cNext) == 0x22 && offsetof(STaskInst, m_iWatcherFirst) == 0x2c);
static_assert(offsetof(STaskInst, m_closek) == 0x2e && offsetof(STaskInst, m_iCloseB) == 0x32);
static_assert(offsetof(STaskInst, m_apelem) == 0x38 && offsetof(STaskInst, m_celem) == 0x40);
static_assert(offsetof(STaskInst, m_grfElemKind) == 0x48 && offsetof(STaskInst, m_iGameMode) == 0x50);
static_assert(offsetof(STaskInst, m_joink) == 0x53 && offsetof(STaskInst, m_bCarry) == 0x55);
static_assert(offsetof(STaskInst, m_iBranchSlot) == 0x58);

// A dynamic-branch definition of a node, one per branch slot: the branch key and the
// instances that may be picked for it (the candidates are this engine's own layout).
struct STaskBranchDef
{
    uint64_t m_key;
    const uint16_t *m_aiinst;
    uint16_t m_c;
    uint8_t m_abPad[6];
};
static_assert(sizeof(STaskBranchDef) == 24);

// One task group or mission.
struct STaskNode
{
    uint64_t m_hash;
    uint8_t m_fAlias; // a link to another place: walks to the owner skip it
    uint8_t m_bPad0;
    int16_t m_i;
    int16_t m_iParent; // -1: top level
    uint8_t m_abPad1[0x22];
    uint8_t m_fCloseOnFinish;
    uint8_t m_bPad2;
    uint16_t m_iFirst; // FIRST_TASK
    uint16_t m_iLast;  // LAST_TASK
    int16_t m_iRangeFirst;
    int16_t m_iRangeEnd; // exclusive
    uint8_t m_abPad3[6];
    uint32_t m_nodek; // 0..33
    uint32_t m_idReward;
    uint8_t m_abPad4[0x18];
    uint8_t m_grfNode;
    uint8_t m_abPad5[3];
    int32_t m_iRewardWeight; // -1: none
    int32_t m_iRewardScale;  // -1: none
    int32_t m_iRewardPool;   // 0..9
    uint8_t m_abPad6[4];
    int32_t m_nRewardFixed; // -1: the kind's default
    uint8_t m_abPad7[0x18];
    const uint64_t *m_ahashPrereq;
    int32_t m_cPrereq;
    uint8_t m_abPad8[0xc];
    int16_t m_cbranch; // this engine's own: the count of branch definitions
    uint8_t m_abPad9[6];
    const STaskBranchDef *m_abranch;

    // 0 while the first instance is unavailable, 1 while it is not and the last instance is
    // not complete, 2 once the last instance is complete; through the reader (null: the
    // manager's committed state).
    int GetPhase(const class CTaskStateReader *preader) const;
};
static_assert(sizeof(STaskNode) == 0xb8);
static_assert(offsetof(STaskNode, m_i) == 0x0a && offsetof(STaskNode, m_iParent) == 0x0c);
static_assert(offsetof(STaskNode, m_fCloseOnFinish) == 0x30 && offsetof(STaskNode, m_iFirst) == 0x32);
static_assert(offsetof(STaskNode, m_iRangeFirst) == 0x36 && offsetof(STaskNode, m_iRangeEnd) == 0x38);
static_assert(offsetof(STaskNode, m_nodek) == 0x40 && offsetof(STaskNode, m_grfNode) == 0x60);
static_assert(offsetof(STaskNode, m_iRewardWeight) == 0x64 && offsetof(STaskNode, m_iRewardPool) == 0x6c);
static_assert(offsetof(STaskNode, m_nRewardFixed) == 0x74 && offsetof(STaskNode, m_ahashPrereq) == 0x90);
static_assert(offsetof(STaskNode, m_cPrereq) == 0x98 && offsetof(STaskNode, m_abranch) == 0xb0);
static_assert(offsetof(STaskNode, m_cbranch) == 0xa8);

// An entry of the task name table.
struct STaskName
{
    uint64_t m_hash;
    const char *m_psz;
};

// An initial mission fact.
struct STaskFact
{
    uint64_t m_hash;
    STaskVariantRaw m_var;
};
static_assert(sizeof(STaskFact) == 24);

// A record of the online-configuration table: its second and third words are an array of
// 24-byte entries (the key text's pointer at offset 16) and its count.
struct STaskConfigEntry
{
    uint64_t m_aqwUnused[2];
    const char *m_pszKey;
};
struct STaskConfigList
{
    uint64_t m_qwUnused;
    const STaskConfigEntry *m_aentry;
    int64_t m_c;
};

constexpr int kcRewardPool = 10;

// The linked image. Offsets 0x00-0x27, 0x58-0x5f and 0x78-0x7b are this engine's own: a
// version, the entry list and the auto-complete list (ranges of the link pool) and the link
// pool's count, so that every link range can be checked.
struct STaskGraphImage
{
    uint32_t m_nVersion;
    uint8_t m_abPad0[0x24];
    const STaskConfigList *m_aconfig;
    int64_t m_cconfig;
    const STaskInst *const *m_apinst;
    int32_t m_cinst;
    uint8_t m_abPad1[4];
    const STaskNode *const *m_apnode;
    int16_t m_cnode;
    uint8_t m_abPad2[6];
    uint16_t m_iEntryFirst; // the instances that start the game
    uint16_t m_cEntry;
    uint16_t m_iAutoFirst; // the auto-complete roots
    uint16_t m_cAuto;
    uint8_t m_abPad3[0x10];
    const int16_t *m_aiLink;
    int32_t m_cLink;
    uint8_t m_abPad4[0x14];
    const STaskName *m_aname;
    int32_t m_cname;
    uint8_t m_abPad5[0x14];
    const STaskFact *m_afact;
    int32_t m_cfact;
    uint8_t m_abPad6[0x14];
    uint8_t m_afPoolWeighsOne[kcRewardPool];
    uint8_t m_abPad7[6];
};
static_assert(sizeof(STaskGraphImage) == 0xe0);
static_assert(offsetof(STaskGraphImage, m_aconfig) == 0x28 && offsetof(STaskGraphImage, m_cconfig) == 0x30);
static_assert(offsetof(STaskGraphImage, m_apinst) == 0x38 && offsetof(STaskGraphImage, m_cinst) == 0x40);
static_assert(offsetof(STaskGraphImage, m_apnode) == 0x48 && offsetof(STaskGraphImage, m_cnode) == 0x50);
static_assert(offsetof(STaskGraphImage, m_iEntryFirst) == 0x58 && offsetof(STaskGraphImage, m_cAuto) == 0x5e);
static_assert(offsetof(STaskGraphImage, m_aiLink) == 0x70 && offsetof(STaskGraphImage, m_cLink) == 0x78);
static_assert(offsetof(STaskGraphImage, m_aname) == 0x90 && offsetof(STaskGraphImage, m_cname) == 0x98);
static_assert(offsetof(STaskGraphImage, m_afact) == 0xb0 && offsetof(STaskGraphImage, m_cfact) == 0xb8);
static_assert(offsetof(STaskGraphImage, m_afPoolWeighsOne) == 0xd0);

class CBasic;
struct STaskNodeTimer;

// Live record of one instance.
struct STaskInstState
{
    CBasic *m_ptask = nullptr;          // the bound task object
    CAry<const STaskNode *> m_arypnode; // nodes whose guidance objects point here
    uint32_t m_grfState = 0;            // bits 0..3 run state (signed), 4..7 saved run state
    uint8_t m_grfPrev = 0;              // bit 0: completed in a previous game
    uint8_t m_grfTask = 0;              // task flags
    uint8_t m_grfTaskSaved = 0;
    int16_t m_nJournal = 0;
    int16_t m_nJournalSaved = 0;

    int RunState() const { return int32_t(m_grfState << 28) >> 28; }
    void SetRunState(int s) { m_grfState = (m_grfState & ~0xfu) | (uint32_t(s) & 0xf); }
    int SavedRunState() const { return int32_t((m_grfState >> 4) << 28) >> 28; }
    void SetSavedRunState(int s) { m_grfState = (m_grfState & ~0xf0u) | ((uint32_t(s) & 0xf) << 4); }
};

// One objective message of a node; filled by the markers.
struct STaskObjectiveMsg
{
    uint64_t m_qwText;
    void *m_pmsg;
};

// Live record of one node.
struct STaskNodeState
{
    CRefAry<CBasic> m_arypobjRegistered; // world objects (weak), registered by RegisterNodeObject
    CAry<int64_t> m_arygrant;            // {int32 item kind; int32 amount}
    CAry<int16_t> m_aryiHold;            // nodes holding a mission lock on this one
    CBasic *m_pnodeobj = nullptr;        // the live task group or mission
    int32_t m_phaseNotified = 0;
    int32_t m_status = MISSIONS_Unavailable;
    uint32_t m_grfNode = 0;
    uint8_t m_bUnused = 0;
    int8_t m_cNewObjective = 0;
    CAry<STaskObjectiveMsg> m_arymsg;
    STaskNodeTimer *m_ptimerObjective = nullptr; // created when flag 0x10 is first set
    STaskNodeTimer *m_ptimerMarker = nullptr;    // created when flag 0x08 or 0x10 is first set
    CBasic *m_pmarker = nullptr;                 // weak
};
