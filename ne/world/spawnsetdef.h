#pragma once

#include <cstdint>

class CPack;
struct SLoData;
struct SProxyFileData;

// The pack data a spawn set is made from, read in place once the pack's
// link step has turned stored references into pointers. Fields the set does
// not read are padding here.

// One proxy-file node of the tree.
struct SSpawnNodeRecord
{
    SProxyFileData *const *m_ppproxydata; // reference to the node's data
    uint64_t m_nameid;                    // ~0: none
    int16_t m_iParent;                    // negative: a root node
    int16_t m_iFirstObject;               // negative: none
    int16_t m_iObjectEnd;                 // end (exclusive) of the root objects
    int16_t m_iLinkBase;                  // the node's entries in the link table
    uint8_t m_abFlag[4];                  // bit 0 of each
    uint8_t m_dDepth;
    uint8_t m_abPad[3];
};
static_assert(sizeof(SSpawnNodeRecord) == 32);

// One object of the set, or one object spawned outside any set.
struct SSpawnRecord
{
    // The defaults: nothing to spawn, no node or parent.
    void Init();

    SLoData *const *m_ppdata; // null, or a null target: spawns nothing
    int16_t m_iNode;
    int16_t m_iParent; // in the object array; negative: none
    uint16_t m_wSpawn;
    uint8_t m_bSpawnFlags; // bits 0..2 flags, 3..7 a 5-bit field
    uint8_t m_bSpawn;
    float m_aPos[3];
    float m_aRot[4];
    float m_aScale[3];
    int16_t m_nCopied;
    int16_t m_idLocal; // -1: none
    uint8_t m_abPad[4];
};
static_assert(sizeof(SSpawnRecord) == 64);

struct SSpawnInjection
{
    int16_t m_iObject;
    int16_t m_iNode;
    uint8_t m_abPad[4];
    const void *m_pinjection; // {script class, script member}; null: none
};
static_assert(sizeof(SSpawnInjection) == 16);

struct SSpawnSetDef
{
    uint8_t m_abHeader[8];
    CPack *m_ppackDefault; // the container when no parent node is given
    const SSpawnNodeRecord *m_anode;
    int32_t m_cNode;
    uint8_t m_abPad0[4];
    const SSpawnRecord *m_arec;
    int32_t m_cRec;
    uint8_t m_abPad1[4];
    const SSpawnInjection *m_ainjection;
    int32_t m_cInjection;
    uint8_t m_abPad2[4];
    const int16_t *m_aiLink;
    int32_t m_cLink; // our content keeps the link table's count here
    uint8_t m_abPad3[4];
    int16_t m_cId;
    uint8_t m_abPad4[2];
    int32_t m_cIndexStatic; // negative: the object count
};

// Checks a definition before anything spawns from it: nodes after their
// parents, object ranges, owning-node, parent and first-object indices
// inside their counts, parents before children, link bases and numbers
// inside the link table, local ids -1 or not negative. A refused definition
// gets one log line naming the first fault.
bool FSpawnSetDefinitionValid(const SSpawnSetDef *pdef);

// Checks that a definition read from a pack lies in the pack's loaded sections: its tables, and
// the data every node and object record references (of a proxy file's class, and of an object
// definition's class). A refused definition gets one log line naming the first fault.
bool FSpawnSetDefinitionInPack(const SSpawnSetDef *pdef, const CPack *ppack);

// The definition a named entry found by a lookup begins, when it is sound: null for no entry,
// and for one of a loaded pack that does not lie in it or is damaged (refused with a log line).
const SSpawnSetDef *PSpawnSetDefOfEntry(const void *pventry);
