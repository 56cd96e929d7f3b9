#pragma once

#include <cstdint>

class CBasic;

// Script type codes of the kinds a value can hold so far.
constexpr int32_t kSpliceTypeVoid = 0;
constexpr int32_t kSpliceTypeBool = 1;
constexpr int32_t kSpliceTypeInt = 2;
constexpr int32_t kSpliceTypeFloat = 3;
constexpr int32_t kSpliceTypeCid = 7;
constexpr int32_t kSpliceTypeSysTime = 15;
constexpr int32_t kSpliceTypeUserEnum = 24;
constexpr int32_t kSpliceTypeEnumBit = 0x1000; // | the enum's index
constexpr int32_t kSpliceTypeObjectBit = 0x2000; // | the class id
constexpr int32_t kSpliceTypeKindMask = 0x3000;
constexpr int32_t kSpliceTypeClassMask = 0x0fff;
constexpr int32_t kSpliceTypeOid = 0x3000;
constexpr int32_t kSpliceTypeListBit = 0x8000; // | the element type

// A single enum value (not a list of them).
inline bool FIsEnumType(int32_t type)
{
    return (type & kSpliceTypeListBit) == 0 && (type & 0xF000) == kSpliceTypeEnumBit;
}

// The engine's dynamic value: a script type code and a 64-bit payload. So far only the
// kinds held in the payload itself (bool, int, float, enum, game time, ids), none of which
// is counted, so copying the two words is the whole copy. Main thread.
class CVariant
{
public:
    int32_t TypeCode() const { return type; }

    // Each replaces the value; a bool keeps only the low byte of its argument.
    void AssignBool(uint32_t f);
    void AssignInt(int32_t n);
    void AssignFloat(float r);
    void AssignSysTime(int32_t tick);
    void AssignOid(uint64_t oid);
    void AssignEnum(int32_t iEnum, int32_t value);
    void Assign(const CVariant &var);
    // Holds the object (null allowed) as class cid. Not counted: holders
    // that keep it across frames hold their own reference.
    void AssignObject(CBasic *pbasic, int32_t cid)
    {
        type = kSpliceTypeObjectBit | (cid & kSpliceTypeClassMask);
        payload = reinterpret_cast<uintptr_t>(pbasic);
    }
    bool FIsObject() const { return (type & (kSpliceTypeListBit | kSpliceTypeKindMask)) == kSpliceTypeObjectBit; }
    CBasic *PObject() const { return FIsObject() ? reinterpret_cast<CBasic *>(uintptr_t(payload)) : nullptr; }
    // Same kind and same payload bits.
    bool FEqual(const CVariant &var) const { return type == var.type && payload == var.payload; }

    // The value as a number: enums, bools, ints, class ids and user enums as stored, floats
    // truncated toward zero, game times in whole seconds; 0 for any other kind.
    int32_t GetInt() const;
    // The same kinds as a float; 0 for any other kind.
    float GetFloat() const;

    int32_t type = kSpliceTypeVoid; // -1 for Nil
    uint64_t payload = 0;           // 32-bit kinds in the low half
};
