#pragma once

#include "tools/xpps/xppswriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPack;
struct SLoadable;
struct SSpawnSetDef;

// Lays out spawn-set definitions (node records, object records, the link table and the data
// the records reference) from a short description: in memory for a direct spawn, or as a
// pack whose named entry is the definition and whose spawn-set record names it.
namespace worldkit {

constexpr int32_t kcidNodeData = 1161; // a proxy file's data
constexpr int32_t kcidObjectData = 712;
constexpr int32_t kcidNoData = -1; // the record spawns nothing

struct SNodeDesc
{
    int16_t iParent = -1;      // negative: a root node
    int16_t iFirstObject = -1; // negative: none
    int16_t iObjectEnd = -1;   // end (exclusive) of its root objects
    int16_t iLinkBase = 0;
    uint64_t nameid = ~0ull;
    uint8_t grfFlag = 0; // bit i: node flag i
    uint8_t dDepth = 0;
    bool fData = true; // false: the record's data reference is null
};

// One spawn action of a proxy site's definition (a 48-byte record).
struct SActionDesc
{
    int64_t nameid = -1; // -1: the new set's root object
    int64_t keySub = -1;
    int32_t cid = 0;
    std::vector<int64_t> atag;
    // A handler record {script class, script member}: both null, so the action matches and
    // runs nothing. Without one the action does nothing at all.
    bool fHandler = true;
};

struct SObjectDesc
{
    int32_t cid = kcidObjectData; // the definition's class; kcidNoData: none
    int16_t iNode = 0;
    int16_t iParent = -1;
    int16_t idLocal = -1;
    uint16_t wSpawn = 0xffff;
    uint64_t nameid = ~0ull;
    float aPos[3] = {0, 0, 0};
    float aRot[4] = {0, 0, 0, 1};
    float aScale[3] = {1, 1, 1};
    // A proxy site's definition (a site definition class): its spawn actions.
    std::vector<SActionDesc> aaction;
    // An object array's definition (its definition class): its link numbers.
    std::vector<int32_t> aiArrayLink;
    // The count stored for the table above claims this many more entries than it has.
    int32_t cOverstated = 0;
    // Sets fields of the definition after its class's defaults and the tables above (null:
    // they stand). Pointer fields must stay as they are: a pack stores no address the tool made.
    std::function<void(SLoadable *)> fnInit;
};

struct SSpawnSetDesc
{
    std::vector<SNodeDesc> anode;
    std::vector<SObjectDesc> aobj;
    std::vector<int16_t> aiLink;
    int16_t cId = 0;
    int32_t cIndexStatic = -1;     // negative: the object count
    bool fDropNodeTable = false;   // the node count stays, the node records' address is null
    bool fUnsortDirectory = false; // the node name tables are written in reverse order
    int32_t dbDirectoryEnd = 0;    // bytes the stored end of every node name table is moved by
    bool fDirectoryEndBeforeStart = false; // ... or it is stored one entry before the table's start
};

constexpr int32_t kcidSiteData = 931;   // a proxy site's (spawn mode 2 unless set)
constexpr int32_t kcidArrayData = 1082; // an object array's

// A tree of cNode nodes (node i > 0 under node (i - 1) / 2) holding cObjectPerNode objects
// each, of class cid, at positions 1, 2, 3, ... along x; the first object of every node is a
// root object and the rest hang below it. Each object's local id is its index; the link table
// names every object once, node by node.
SSpawnSetDesc TreeFixture(int cNode, int cObjectPerNode, int32_t cid = kcidObjectData);

// Appends to the first node an object of a proxy site's definition (spawn mode 2, naming no
// entry) with cAction actions on the set's root object, each of the object class with an
// empty handler; and an object of an array's definition whose links name every link of the
// table in order. Both come after the tree's objects, so its indices stay.
void AddSiteDefinition(SSpawnSetDesc *pdesc, int cAction);
void AddArrayDefinition(SSpawnSetDesc *pdesc);

// The damaged definitions the loader must refuse.
enum class EFault
{
    None,
    NodeParentNotBefore,   // a node's parent is the node itself
    FirstObjectOutside,    // a node's first object past the object records
    ObjectRangeReversed,   // a node's root range ends before it starts
    LinkBaseOutside,       // a node's link base past the link table
    ObjectNodeOutside,     // an object's node past the node records
    ObjectParentNotBefore, // an object's parent after it
    LocalIdNegative,       // a local id below -1
    LinkOutside,           // a link naming no object record
    CountWithoutTable,     // a node count without node records
    DirectoryUnsorted,     // a node's name table out of order (packs only; the set stays sound)
    SiteActionsOutside,    // a site's action count past the pack (packs only)
    ArrayLinksOutside,     // an array's link count past the pack (packs only)
    DirectoryEndMisaligned, // a node's name table ends half an entry past a whole one (packs only)
    DirectoryEndBeforeStart, // a node's name table ends one entry before it starts (packs only)
};
constexpr int kcFault = 15;
// Faults of the data the records reference, which only a pack's bounds reveal.
bool FPackOnlyFault(EFault fault);
// Faults of a node's name table: the set stays sound, and the table is emptied when its data
// loads.
bool FDirectoryFault(EFault fault);
const char *PszFault(EFault fault);
// EFault::None and false for an unknown name.
bool FFaultFromName(const char *psz, EFault *pfault);
// Damages a description (at least one node and object) with the fault.
void ApplyFault(SSpawnSetDesc *pdesc, EFault fault);

// A definition in memory over storage the image owns, with the data each record references
// (made through their classes' factories, one reference held). The default container is the
// pack given, or none. Needs the engine linked.
class CSpawnSetImage
{
public:
    explicit CSpawnSetImage(const SSpawnSetDesc &desc, CPack *ppack = nullptr);
    ~CSpawnSetImage();
    CSpawnSetImage(const CSpawnSetImage &) = delete;
    CSpawnSetImage &operator=(const CSpawnSetImage &) = delete;

    SSpawnSetDef *PDef() { return m_pdef.get(); }
    // The data of object record i (null for one without).
    SLoadable *PObjectData(int i) const { return m_apdataObject[size_t(i)]; }

private:
    std::unique_ptr<SSpawnSetDef> m_pdef;
    std::vector<uint8_t> m_abNode, m_abObject; // the records, 32 and 64 bytes each
    std::vector<int16_t> m_aiLink;
    std::vector<SLoadable *> m_apdataObject, m_apdataNode;
    std::vector<SLoadable **> m_appslot; // the references the records hold
    // The site and array tables the data points into.
    std::vector<std::unique_ptr<uint8_t[]>> m_apbTable;
};

// A pack of that kind whose data section holds the definition as a named entry of that name,
// made the pack's own spawn set by its spawn-set record, with an object table listing the
// data records (each owned by the pack, all in one object group) and the internal links that
// turn stored offsets into addresses. Each node's proxy-file data holds the slots of its
// objects' definitions by index and a name table of its named objects, sorted by hash, whose
// count word stores the table's end as packs do.
SXppsPack SpawnSetPack(const SSpawnSetDesc &desc, int16_t kind, const std::string &strEntryName);

// Lists a pack file's spawn-set definitions (named entries with node and object records):
// counts, nodes, objects and links; false with a message for a file that is not a pack.
bool FDumpSpawnSets(const std::string &bytes, std::string *pstrOut, std::string *pstrError);

} // namespace worldkit
