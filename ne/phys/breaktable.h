#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The break table of a breakable solid object as it lies in a linked pack: read in place, 64-bit
// pointers already fixed up, little-endian. Pack bytes are outside input, so a table is checked
// once (FBreakTableValid) before any instance reads it, and every index the code follows is
// bounded again where it is used.

// Break command kinds, as stored in a command's first word (reflected as "BRKCK").
enum brkck : int32_t
{
    BRKCK_AddGroup,
    BRKCK_RemoveGroup,
    BRKCK_RemoveGroupFade,
    BRKCK_AddGeom,
    BRKCK_RemoveGeom,
    BRKCK_RemoveGeomFade,
    BRKCK_AddPhys,
    BRKCK_RemovePhys,
    BRKCK_AddObject,
    BRKCK_RemoveObject,
    BRKCK_RemoveObjectFade,
    BRKCK_Explode,
    BRKCK_CallSplice,
    BRKCK_SpawnFragment,
    BRKCK_DetachObject,
    BRKCK_BreakSound,
    BRKCK_BreakSequence,
    BRKCK_DemolishObject,
    BRKCK_DemolishSequence,
    BRKCK_CancelSequence,
    BRKCK_DemolishRandomSequence,
    BRKCK_SeekBreakable,
    BRKCK_TriggerAnim,
    BRKCK_UntriggerAnim,
    BRKCK_AddParkourSite,
    BRKCK_RemoveParkourSite,
    BRKCK_AddObstacles,
    BRKCK_RemoveObstacles,
    BRKCK_AddParticleMeshes,
    BRKCK_RemoveParticleMeshes,
    BRKCK_RemoveParticleMeshesFade,
    BRKCK_TriggerShockwaveEffect,
    BRKCK_TriggerStandardEffects,
    BRKCK_Rumble,
    BRKCK_HapticRumble,
    BRKCK_Jolt,
    BRKCK_SpawnExplode,
    BRKCK_SplitGraph,
    BRKCK_TriggerBreakEvent,
    BRKCK_AddCloth,
    BRKCK_RemoveCloth,
    BRKCK_Max
};

// One command of a state's list (32 bytes). Its operands overlap by kind: M is a 32-bit value or
// a 64-bit hash or pointer at +8 (S, at +12, is then its upper half), N a 64-bit value at +16
// (two floats at +16 and +20 for some kinds), P a 64-bit value at +24.
struct SBreakCommand
{
    int32_t m_brkck;
    uint32_t m_unread;
    uint8_t m_abM[8];
    uint8_t m_abN[8];
    uint8_t m_abP[8];

    int32_t IM() const { return Read<int32_t>(m_abM, 0); }
    int32_t IS() const { return Read<int32_t>(m_abM, 4); }
    float FlS() const { return Read<float>(m_abM, 4); }
    uint64_t QwM() const { return Read<uint64_t>(m_abM, 0); }
    const void *PvM() const { return Read<const void *>(m_abM, 0); }
    uint64_t QwN() const { return Read<uint64_t>(m_abN, 0); }
    const void *PvN() const { return Read<const void *>(m_abN, 0); }
    float FlN() const { return Read<float>(m_abN, 0); }
    float FlN2() const { return Read<float>(m_abN, 4); }
    uint64_t QwP() const { return Read<uint64_t>(m_abP, 0); }
    const void *PvP() const { return Read<const void *>(m_abP, 0); }
    float FlP() const { return Read<float>(m_abP, 0); }
    uint8_t BP() const { return m_abP[0]; }

    template <class T> static T Read(const uint8_t *pb, int ib)
    {
        T t;
        std::memcpy(&t, pb + ib, sizeof(T));
        return t;
    }
};
static_assert(sizeof(SBreakCommand) == 32);

// One state of a part's sequence (48 bytes): its name, keys, delay and the commands run when it
// is left.
struct SBreakPartState
{
    uint64_t m_hashName;
    const uint64_t *m_ahashKey;
    int32_t m_chashKey;
    int32_t m_nPad0;
    float m_dtAdvance; // seconds; negative: the state does not advance by itself
    int32_t m_nPad1;
    const SBreakCommand *m_acmd;
    int32_t m_ccmd;
    int32_t m_nPad2;
};
static_assert(sizeof(SBreakPartState) == 48);

// One break part (56 bytes): its state sequence runs 0..m_cstate, m_cstate being the final one.
struct SBreakPart
{
    uint64_t m_hashName;
    int32_t m_nPersist;
    int32_t m_nPad0;
    const SBreakPartState *m_astate;
    int32_t m_cstate;
    int32_t m_nPad1;
    float m_aflPivot[3]; // object space
    int32_t m_iNode;     // the node this part breaks when it changes; negative: none
    uint8_t m_fExcluded; // left out of every-part requests and of the demolished test
    uint8_t m_bPad;
    uint8_t m_fPersistent;
    uint8_t m_abPad[5];
};
static_assert(sizeof(SBreakPart) == 56);

// A node of the break graph (56 bytes): parts of the object and members of its owner that break
// together, and the nodes that break after it.
struct SBreakNode
{
    const int32_t *m_aiPart;
    int32_t m_ciPart;
    int32_t m_nPad0;
    const int32_t *m_aiMember;
    int32_t m_ciMember;
    int32_t m_nPad1;
    const int32_t *m_aiLinked;
    int32_t m_ciLinked;
    int32_t m_nPad2;
    float m_flSpeed; // spreading speed = this x 3500 units per second
    float m_dtBase;  // seconds
};
static_assert(sizeof(SBreakNode) == 56);

struct SFragmentSpec;

// A piece of a split group (56 bytes): the fragment it spawns as (whose transform record is the
// piece's frame), the links that touch it, the breakable's parts demolished when it spawns, and
// what breaks when it is hit or its cluster comes loose. Negative parts name none.
struct SBreakPiece
{
    const SFragmentSpec *m_pspec;
    const int32_t *m_aiLink;
    int32_t m_ciLink;
    int32_t m_nPad0;
    const int32_t *m_aiPartSpawn;
    int32_t m_ciPartSpawn;
    int32_t m_nPad1;
    int64_t m_iPartHit;             // of the piece's own object, low 32 bits; -1 none
    int16_t m_iPartHitBreakable;    // in the piece's frame
    int16_t m_nExtra;               // stored in the piece's fragment
    int16_t m_iPartLooseBreakable;  // in the piece's frame, when its cluster comes loose
    uint8_t m_fAnchored;            // a cluster that holds this piece stays fixed
    uint8_t m_bPad;
};
static_assert(sizeof(SBreakPiece) == 56);

// A link between two pieces (32 bytes of int32 words): [0] piece A, [1] piece B, [2] part of
// A's object and [4] of B's demolished when it breaks, [6] part of the breakable demolished then,
// in the hit piece's frame (negative: none). The odd words are not read.
struct SBreakLink
{
    int32_t m_aw[8];
};
static_assert(sizeof(SBreakLink) == 32);

// A split group (40 bytes): pieces held together by links.
struct SBreakGroup
{
    const SBreakPiece *m_apiece;
    int32_t m_cpiece;
    int32_t m_nPad0;
    const SBreakLink *m_alink;
    int32_t m_clink;
    int32_t m_nPad1;
    int32_t m_iPartFirstSplit;
    int32_t m_nPad2;
};
static_assert(sizeof(SBreakGroup) == 40);

// The table a solid object's definition points to (48 bytes).
struct SBreakTable
{
    const SBreakPart *m_apart;
    int32_t m_cpart;
    int32_t m_nPad0;
    const SBreakNode *m_anode;
    int32_t m_cnode;
    int32_t m_nPad1;
    const SBreakGroup *m_agroup;
    int32_t m_cgroup;
    int32_t m_nPad2;

    // Appends to pai the parts that answer the name: for -1 every part not excluded, in table
    // order; else the first part of that name hash, or nothing.
    static void CollectParts(const SBreakTable *ptable, uint64_t hashName, std::vector<int32_t> *pai);
    // The first part of that name hash; -1 when none.
    int32_t IPartFind(uint64_t hashName) const;
};
static_assert(sizeof(SBreakTable) == 48);

// True when every count is within bounds, every array a count names is present, and every index
// the table holds (a part's node, a node's parts and links, the part operands of commands, a
// random sequence's list) names an entry of its table. A null table is valid (no break table).
bool FBreakTableValid(const SBreakTable *ptable);

// The largest count of any one array of a table, and the end of the element ranges commands may
// name (model elements are numbered with 16 bits).
constexpr int32_t kcBreakTableMax = 65536;
constexpr int32_t kiBreakElementEnd = 65536;
