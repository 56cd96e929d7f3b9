#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"

#include <cstdint>

class CBitSet;
class CHashMap;
class CInStream;
class COutStream;

// JSON values as the reader builds them and the online code walks them, and a
// streaming writer that produces JSON text without building values first.
// Values are not shared between threads while they change; their reference
// counts are plain integers. A writer belongs to one thread.

enum jsonk : int32_t
{
    JSONK_Empty = 0,
    JSONK_Null = 1,
    JSONK_Bool = 2,
    JSONK_Int = 3,
    JSONK_Float = 4,
    JSONK_String = 5,
    JSONK_Array = 6,
    JSONK_Object = 7,
    JSONK_Error = 8,
};

// "<Nil>" for -1, "<Unknown>" outside 0..8.
const char *PszFromJsonKind(int jsonkValue);

// Always handled by pointer. A count of 0 marks a value that is never counted
// or freed (the shared empty value). Arrays and objects hold one reference on
// every value they contain. Object members are keyed by name without regard
// to case; the first member of a name wins.
class CJsonValue
{
public:
    // Count 1 (0 for Empty). A String gets the empty text, an Array an empty
    // array, an Object an empty map, an Error the text "unknown error".
    explicit CJsonValue(jsonk jsonkNew);
    // The uncounted Empty value (the form of s_jsonEmpty).
    constexpr CJsonValue() noexcept : m_cRef(0), m_jsonk(JSONK_Empty), m_n(0) {}
    CJsonValue(const CJsonValue &) = delete;
    CJsonValue &operator=(const CJsonValue &) = delete;
    ~CJsonValue() { Destroy(); }

    // For a value constructed as String or Error: takes another reference on
    // the text; count 1.
    void InitStr(jsonk jsonkNew, const CStr &str);
    // Releases the payload (element and member references included) and
    // leaves the value Empty.
    void Destroy();

    static CJsonValue *PNewBool(bool f);
    static CJsonValue *PNewInt(int64_t n);
    static CJsonValue *PNewFloat(double g);
    static CJsonValue *PNewStr(jsonk jsonkNew, CStr str);

    // Array: takes over the caller's reference on pjson.
    void AppendElement(CJsonValue *pjson);
    int CElement() const { return m_jsonk == JSONK_Array ? m_pary->C() : 0; }
    CJsonValue *PElement(int i) const { return (*m_pary)[i]; }

    // Object: takes over the caller's reference on pjson when the name is new
    // and answers true; releases it and answers false when a member of that
    // name (in any case) exists already.
    bool FAddMember(CStr strName, CJsonValue *pjson);
    // Object: room for c more members in one node block, so that adding them
    // allocates no nodes one block at a time.
    void ReserveMembers(int c);
    int CMember() const;
    // Calls fn(const CStr &name, CJsonValue *value) for every member, in no
    // particular order.
    template <class TFn> void ForEachMember(TFn &&fn) const;

    // The member of that name when pjson is an Object that has it, else the
    // default (callers pass &s_jsonEmpty).
    static CJsonValue *PMember(const CJsonValue *pjson, const char *pszName, CJsonValue *pjsonDefault);

    // Replaces *ppjsonResult (released first) by the value the text holds:
    // s_jsonEmpty for whitespace only, an Error value naming the position and
    // the reason when the text is not JSON.
    static void Parse(CJsonValue **ppjsonResult, CInStream *pstream);
    static void ParseText(uint64_t cb, const char *pch, CJsonValue **ppjsonResult);

    int32_t m_cRef;
    jsonk m_jsonk;
    union {
        bool m_f;                   // Bool
        int64_t m_n;                // Int
        double m_g;                 // Float
        CStr m_str;                 // String and Error
        CAry<CJsonValue *> *m_pary; // Array, category "JsonAry"
        CHashMap *m_pmap;           // Object: name -> value
    };

private:
    struct SMemberVisit
    {
        void (*pfn)(void *pvCtx, const CStr &strName, CJsonValue *pjson);
        void *pvCtx;
    };
    void VisitMembers(const SMemberVisit &visit) const;
};

static_assert(sizeof(CJsonValue) == 16);

// The shared empty value (count 0): missing members and a parse's result
// before a root value is complete.
extern constinit CJsonValue s_jsonEmpty;
// Shared values allocated before main, each holding one reference of its own: null,
// false, true, and the error "missing" for a value that is absent. A user takes and
// drops references as with any other value.
extern CJsonValue *const s_pjsonNull;
extern CJsonValue *const s_pjsonFalse;
extern CJsonValue *const s_pjsonTrue;
extern CJsonValue *const s_pjsonMissing;

// Drops one reference; at zero the value is destroyed and deleted. Values of
// count 0 are left alone. *ppjson is left as it was.
void ReleaseJsonValue(CJsonValue **ppjson);
inline void AddRefJsonValue(CJsonValue *pjson)
{
    if (pjson->m_cRef != 0)
        ++pjson->m_cRef;
}
// *ppjsonDst = pjsonSrc, referencing the new value before the old one is released.
void AssignJsonValue(CJsonValue **ppjsonDst, CJsonValue *pjsonSrc);

template <class TFn> void CJsonValue::ForEachMember(TFn &&fn) const
{
    SMemberVisit visit = {[](void *pvCtx, const CStr &strName, CJsonValue *pjson) {
                              (*static_cast<TFn *>(pvCtx))(strName, pjson);
                          },
                          &fn};
    VisitMembers(visit);
}

// Layout flags of a writer.
constexpr int32_t kfJsonSpaceAfterColon = 0x1;
constexpr int32_t kfJsonSpaceAfterComma = 0x2;
constexpr int32_t kfJsonSpaceAfterObjectOpen = 0x4;
constexpr int32_t kfJsonSpaceBeforeObjectClose = 0x8;
constexpr int32_t kfJsonSpaceAfterArrayOpen = 0x10;
constexpr int32_t kfJsonSpaceBeforeArrayClose = 0x20;
constexpr int32_t kfJsonNewlineBeforeObjectOpen = 0x40;
constexpr int32_t kfJsonNewlineAfterObjectOpen = 0x80;
constexpr int32_t kfJsonNewlineBeforeObjectClose = 0x100;
constexpr int32_t kfJsonNewlineAfterObjectClose = 0x200;
constexpr int32_t kfJsonNewlineBeforeArrayOpen = 0x400;
constexpr int32_t kfJsonNewlineAfterArrayOpen = 0x800;
constexpr int32_t kfJsonNewlineBeforeArrayClose = 0x1000;
constexpr int32_t kfJsonNewlineAfterArrayClose = 0x2000;
// A newline and the depth's indentation after "{", "[" and every comma and
// before "}" and "]", in place of the compact spaces and newlines above.
constexpr int32_t kfJsonPretty = 0x4000;

// Container kinds of BeginContainer and EndContainer: 2 is an object, any
// other kind an array.
constexpr int kJsonContainerArray = 1;
constexpr int kJsonContainerObject = 2;

// Writes JSON text straight into an output stream. Every value writer puts a
// comma first when an element was already written at this level.
class CJsonWriter
{
public:
    explicit CJsonWriter(COutStream *pstream, int32_t grfFormat = 0)
        : m_pstream(pstream), m_grfFormat(grfFormat)
    {
    }

    // A quoted string; bytes that are not printable ASCII are written as
    // \u escapes of their UTF-16 units.
    void WriteString(int cb, const char *pch);
    // Separator, the quoted name, ":" and the optional space; the value follows.
    void WriteKey(const char *pszName);

    void WriteKeyNull(const char *pszName);
    void WriteKeyBool(const char *pszName, bool f);
    void WriteKeyInt(const char *pszName, int32_t n);
    void WriteKeyUInt(const char *pszName, uint32_t n);
    void WriteKeyI64(const char *pszName, int64_t n);
    void WriteKeyU64(const char *pszName, uint64_t n);
    // Precision -1: "%f"; above 0: that many decimals; 0: the value truncated
    // toward zero as an integer. A value that is not finite is written as null.
    void WriteKeyFloat(const char *pszName, double g, int nPrecision);
    // Null text: null.
    void WriteKeyString(const char *pszName, const char *psz);
    void WriteKeyCStr(const char *pszName, const CStr &str);
    // Any vector with x, y and z members: an object of those three numbers.
    template <class TVec> void WriteKeyVec(const char *pszName, const TVec &vec, int nPrecision)
    {
        WriteKey(pszName);
        WriteVecXyz(double(vec.x), double(vec.y), double(vec.z), nPrecision);
    }
    // A string of "0" and "1", bit 0 first.
    void WriteKeyBits(const char *pszName, const CBitSet &bits);
    // cb bytes of valid JSON as they are; cb 0 writes null.
    void WriteKeyRaw(const char *pszName, int cb, const char *pch);

    // Array elements: a string, or null for a null text.
    void WriteSz(const char *psz);
    void WriteCStr(const CStr &str);
    template <class TVec> void WriteVec(const TVec &vec, int nPrecision)
    {
        WriteVecXyz(double(vec.x), double(vec.y), double(vec.z), nPrecision);
    }

    // An object (kJsonContainerObject) or array, as a member when a name is given.
    void BeginContainer(int kind, const char *pszName);
    void BeginObject() { BeginContainer(kJsonContainerObject, nullptr); }
    void EndContainer(int kind);
    void EndObject() { EndContainer(kJsonContainerObject); }

    // Formatted text written as it is: no separator, no escaping.
    void WriteFormat(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // A comma when an element was written at this level, then the layout's
    // newline or space. Clears the pending mark.
    void WriteSeparator();
    void SetPending() { m_fPending = 1; }

    COutStream *m_pstream;
    int32_t m_fPending = 0;  // 1 after an element at the current level
    int32_t m_grfFormat = 0; // kfJson* flags
    int32_t m_depth = 0;     // open containers

private:
    void WriteVecXyz(double x, double y, double z, int nPrecision);
    void WriteNumber(double g, int nPrecision);
    void WriteQuoted(int cb, const char *pch);
    void WriteText(const char *psz);
    void WriteIndent();
};
