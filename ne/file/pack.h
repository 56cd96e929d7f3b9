#pragma once

#include "ne/object/lolinks.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CLo;
class CProxyFile;
class CSpawnSet;
class CPack;
class CPackTicket;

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

// A pack: the engine's unit of loadable content. So far what the object
// model reads of it: its name hash, kind, public state and manifest ordinal,
// the objects made from it, the top-level list of the objects its spawn set
// placed, and that spawn set. Main thread.
class CPack : public CBasic
{
public:
    // Inserts itself into the pack set.
    CPack(uint64_t hashName, int8_t kind);
    // Empties the object list and leaves the pack set.
    ~CPack() override;
    QM_CLASS_IDENTITY(kcidPack)

    // Appends to and unlinks from the object list; a pack of kind 8 counts
    // the solid objects among them (never below 0).
    void AddObject(SPackLink *plink);
    void RemoveObject(SPackLink *plink);

    // The index table's two maps, whose first two words are their lengths: an object's
    // position to its external index, and back; -1 without a table or for an index
    // outside its map.
    int32_t LookupIndexTableDirect(int32_t i) const;
    int32_t LookupIndexTable(int32_t i) const;

    uint64_t m_hashName;
    int8_t m_kind;
    int8_t m_statePublic = 0;          // 0 unloaded ... 6 spawned
    int16_t m_iManifest = -1;          // the manifest ordinal; -1 when none
    CSpawnSet *m_pspawnset = nullptr;  // counted while spawning or spawned
    SPackLink *m_plinkFirst = nullptr; // the objects made from the pack
    SPackLink *m_plinkLast = nullptr;
    int32_t m_cObject = 0;                  // kind 8: the solid objects among them
    CPackTicket *m_pticketActive = nullptr; // the ticket steering the pack, not counted
    int32_t m_err = 0;                      // the load's error code 3 to 8, 0 without one
    uint32_t m_wBinding = 0;                // index | (table << 16), table 1 to 4; 0 unbound
    int32_t *m_pnIndexTable = nullptr;      // the index table in the pack's data, or null
    SLoList m_lolistTop;                    // counted: objects of the pack's set attached to nothing
};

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
