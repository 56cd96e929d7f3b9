#pragma once

#include <cstdint>

class CBitReader;
class CBitWriter;
class CLo;

// Reads a 32-bit object id sent as id + 1 (0: no object, -1) and raises the
// high-water serial of its slot.
int32_t NetReadObjId(CBitReader &reader);
// The game object of the replicated object with that id; null when the table
// is empty, the id unknown or the object not bound yet.
CLo *PObjectByNetId(uint32_t id);
// The id of the object's replicated object; 0xffffffff when it has none.
uint32_t NetIdOf(const CLo *pobj);

// Reference to an object or to one member of its spawn group.
struct SNetObjRef
{
    int32_t m_id = -1;   // anchor object id; -1: null reference
    int32_t m_iSub = -1; // member index in the anchor's spawn group, 17 bits on the wire

    // Names a member of a spawn group; leaves the reference unchanged for a
    // null object, an object without an owner or a negative member index.
    void SetFromPart(const CLo *pobj);
    // True when SetFromPart would fill the reference (a null object too).
    static bool FCanSetFromPart(const CLo *pobj);
    // 1 bit (1: null); else the 32-bit id and the 17-bit sub index.
    void Write(CBitWriter &writer) const;
};
