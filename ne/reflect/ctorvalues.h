#pragma once

#include <cstdint>
#include <initializer_list>

// The values that constructors given only with their class factories put in
// the fields each class adds. The table (data/ctorvalues.inc) names each
// field's kind and value in declaration order; one generic routine lays the
// fields out and writes them, so a class defined before its owner lands starts
// with the same values its owner will give it.

enum class ctorfk : uint8_t
{
    I8,     // 8-bit integer
    FLAG,   // 8-bit truth value
    I16,    // 16-bit integer
    I32,    // 32-bit integer
    F32,    // 32-bit float
    I64,    // 64-bit integer
    V16,    // 16 bytes of zero (a vector or a pair of words)
    VEC3,   // three zero floats
    LIST,   // a definition record's array: null pointer and 32-bit count 0
    REC,    // a 32-bit 0 and two null pointers
    STR,    // a CStr holding the shared empty string
    ARY,    // an empty CAry; the value is its memory category
    GPUBUF, // records of other subsystems, constructed by their owners
    MODEL,
    PROMPT,
    End,
};

struct SCtorField
{
    ctorfk fk;
    int64_t n; // integer kinds; memory category of ARY
    float g;   // F32
};

struct SCtorClass
{
    int32_t cid;
    int32_t cidBase; // the class whose constructor runs first
    uint16_t ifieldFirst;
    uint16_t cfield;
};

// Size and alignment of one field kind; records built by their owners
// take no room in the generic layout.
constexpr uint32_t CbCtorField(ctorfk fk)
{
    switch (fk) {
    case ctorfk::I8:
    case ctorfk::FLAG:
        return 1;
    case ctorfk::I16:
        return 2;
    case ctorfk::I32:
    case ctorfk::F32:
        return 4;
    case ctorfk::I64:
    case ctorfk::STR:
        return 8;
    case ctorfk::VEC3:
        return 12;
    case ctorfk::V16:
    case ctorfk::LIST:
        return 16;
    case ctorfk::REC:
    case ctorfk::ARY:
        return 24;
    default:
        return 0;
    }
}

constexpr uint32_t CbAlignCtorField(ctorfk fk)
{
    switch (fk) {
    case ctorfk::VEC3:
        return 4;
    case ctorfk::V16:
        return 16;
    case ctorfk::LIST:
    case ctorfk::REC:
    case ctorfk::ARY:
        return 8;
    default:
        return CbCtorField(fk) ? CbCtorField(fk) : 1;
    }
}

// Offset of each field in turn: declaration order, natural alignment.
constexpr uint32_t IbNextCtorField(uint32_t ib, ctorfk fk)
{
    uint32_t cbAlign = CbAlignCtorField(fk);
    return (ib + cbAlign - 1) / cbAlign * cbAlign;
}

// Bytes the fields take, rounded to 16 so that a block of them placed last in
// an object ends where the object does.
constexpr uint32_t CbCtorLayout(std::initializer_list<ctorfk> afk)
{
    uint32_t ib = 0;
    for (ctorfk fk : afk) {
        if (fk == ctorfk::End)
            break;
        ib = IbNextCtorField(ib, fk) + CbCtorField(fk);
    }
    return (ib + 15) / 16 * 16;
}

// Storage for the own fields of class cid; none when it adds nothing. The
// empty form is a type of its own per class: two empty members of one type
// may not share an address, so a class that adds nothing to a generated
// parent would otherwise grow by a padding word.
template <uint32_t cb, int32_t cid> struct SCtorFields
{
    alignas(16) unsigned char m_ab[cb];
    unsigned char *Pb() { return m_ab; }
};
template <int32_t cid> struct SCtorFields<0, cid>
{
    unsigned char *Pb() { return nullptr; }
};

// The rows of the table, in class id order.
const SCtorClass *PCtorClass(int32_t cid);
int CCtorClass();
const SCtorClass &CtorClassAt(int i);
const SCtorField &CtorFieldAt(int i);
uint32_t CbCtorFields(int32_t cid);

// Writes the initial values of cid's own fields into pb (its block of
// CbCtorFields bytes); nothing for a class without a row.
void ApplyCtorValues(int32_t cid, unsigned char *pb);
// Releases what cid's own fields own (strings, array buffers), the last
// declared first, as the class's destructor would; nothing for a class
// without a row. Every other field kind owns nothing.
void ReleaseCtorValues(int32_t cid, unsigned char *pb);
// True when pb holds exactly what ApplyCtorValues writes for cid.
bool FCtorValuesMatch(int32_t cid, const unsigned char *pb);
