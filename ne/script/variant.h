#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

class CBasic;
class CInStream;
class CSpliceList;
class COutStream;
class CStr;

// The oldest stream form a value is read from: older data carried enum codes of an enum
// table that no longer exists.
constexpr int32_t kverVariantStreamMin = 325;

// A single enum value (not a list of them).
inline bool FIsEnumType(int32_t type)
{
    return (type & kSpliceTypeListBit) == 0 && (type & 0xF000) == kSpliceTypeEnumBit;
}

// The engine's dynamic value: a script type code and a 64-bit payload. Each kind follows one
// reference rule: the 32-bit kinds and ids sit in the payload; the sixteen-byte kinds and
// matrices sit in counted boxes; strings share their counted text block; an object of a
// class whose references are weak registers the payload word in its back-pointer set (and
// reads null once the object is destroyed), any other object is counted. Copying takes the
// payload's reference, overwriting or destroying drops it, so a value may be copied and
// moved as an ordinary C++ value; script storage that holds one places it with its
// constructor. Main thread; string counts alone are atomic.
class CVariant
{
public:
    CVariant() = default;
    CVariant(const CVariant &var) { CopyFrom(var); }
    CVariant &operator=(const CVariant &var)
    {
        Assign(var);
        return *this;
    }
    ~CVariant() { Release(); }

    int32_t TypeCode() const { return type; }

    // Each replaces the value; a bool keeps only the low byte of its argument.
    void AssignBool(uint32_t f);
    void AssignInt(int32_t n);
    void AssignFloat(float r);
    void AssignSysTime(int32_t tick);
    void AssignOid(uint64_t oid);
    void AssignEnum(int32_t iEnum, int32_t value);
    void Assign(const CVariant &var);
    // Holds the object (null allowed) as class cid, weakly or counted by its class.
    void AssignObject(CBasic *pbasic, int32_t cid);
    void AssignString(const CStr &str);
    // Holds the list (null allowed) as a list of typeElement, counted.
    void AssignList(CSpliceList *plist, int32_t typeElement);
    // Four floats in a new box.
    void AssignVector(const float *pr);
    // The default value of a type: -1 for a single enum and for ids and class ids, the
    // never-set time stamp for a game time, zeroed boxes, the empty string, else 0.
    void InitDefault(int32_t typeNew);
    // The value stored in native (packed) form at pv as the given type, with its own
    // references: boxes are new and filled from the packed floats.
    void AssignFromRaw(const void *pv, int32_t typeNew);
    // Drops the payload's reference and leaves the value void.
    void Release();
    // Takes the payload's reference for this value, whose bytes were copied without one.
    void RetainSelf() { RetainPayload(type, &payload); }
    // After the bytes of a value were moved from pvarOld to pvarNew: a weakly held object
    // is registered at the new payload word instead of the old one.
    static void MoveWeakRef(CVariant *pvarNew, CVariant *pvarOld);

    bool FIsObject() const
    {
        return (type & (kSpliceTypeListBit | kSpliceTypeKindMask)) == kSpliceTypeObjectBit;
    }
    CBasic *PObject() const { return FIsObject() ? reinterpret_cast<CBasic *>(uintptr_t(payload)) : nullptr; }
    // The text of a string value; null for any other kind.
    const char *PszString() const;
    // The floats of a boxed value (four, or sixteen for a matrix); null for any other kind.
    const float *PrBox() const;
    // Equal types and, by kind, equal values: numbers and words by value, boxes by the
    // components their kind uses, strings ignoring case, ids, lists, structs and objects
    // by identity. Values of kinds without a value (NULL, Proc, ...) are never equal.
    bool FEqual(const CVariant &var) const;

    // The value as a number: enums, bools, ints, class ids and user enums as stored, floats
    // truncated toward zero, game times in whole seconds; 0 for any other kind.
    int32_t GetInt() const;
    // The same kinds as a float; 0 for any other kind.
    float GetFloat() const;

    // Whether the value can be stored as the target type: an object only into its class or
    // a base of it (null always); numbers into int or float; ids into any id kind; else
    // only the same kind.
    bool FConvertibleTo(int32_t typeTarget) const;
    // Writes the value in native (packed) form at pv without taking references; a value
    // that cannot convert writes the target's size of zero bytes.
    void StoreAs(void *pv, int32_t typeTarget) const;

    // The stream form: the type's name, then the value for the kinds that carry one in a
    // stream (bools, numbers, boxes, ids, colours and enums by their value names).
    void WriteTo(COutStream *pstream) const;
    // Replaces the value with one read from the stream. False, leaving the value void, for
    // a version below kverVariantStreamMin, a type name that does not parse and a stream
    // that ends early.
    bool ReadFrom(CInStream *pstream, int32_t version);

    int32_t type = kSpliceTypeVoid; // -1 for Nil
    uint64_t payload = 0;           // 32-bit kinds in the low half

private:
    void CopyFrom(const CVariant &var);
    // Takes the reference of the payload held in *ppayload, as a value of this type.
    static void RetainPayload(int32_t type, uint64_t *ppayload);
    static void ReleasePayload(int32_t type, uint64_t *ppayload);
    // A new box of the boxed kind (count 1) holding its full size of floats from pr (zeros
    // for null); 0 when the box heap is exhausted.
    static uint64_t PayloadNewBox(vark vk, const float *pr);
};

static_assert(sizeof(CVariant) == kcbSpliceVariant);
