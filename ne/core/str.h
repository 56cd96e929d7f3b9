#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Reference-counted strings. A handle is one pointer to a block {count, text};
// copies share the block and a writer makes it unique first. A count of 0
// marks a static block (a literal or the empty string) that is never counted
// or freed, so literals cost nothing. Counts are atomic: handles to one block
// may be copied and released on several threads, but a block's text is only
// written through PchMakeUnique, by its one owner.

struct SStrHdr
{
    int32_t cRef; // 0 for a static block; the text starts right after
};

// A literal laid out as a static block: SStrLitT{"text"} or "text"_lit.
template <typename TCh, size_t N> struct SStrLitT
{
    SStrHdr hdr;
    TCh ach[N];

    consteval SStrLitT(const TCh (&sz)[N]) : hdr{0}, ach{}
    {
        for (size_t ich = 0; ich < N; ++ich)
            ach[ich] = sz[ich];
    }
};

template <SStrLitT Lit> consteval const auto &operator""_lit()
{
    return Lit;
}

inline constexpr SStrLitT g_strlitEmpty{""};
inline constexpr SStrLitT g_wstrlitEmpty{u""};

constexpr uint64_t kcchStrAll = ~0ull; // "up to the terminator"

// The value of a hexadecimal digit of either case; -1 for any other character.
inline int NibbleOfHex(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Only A to Z fold: names are compared the same way whatever the locale.
inline char ChLowerAscii(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// The counted handle shared by CStr (8-bit text) and CWStr (UTF-16 text):
// copying takes a reference, destruction releases it, and a moved-from or
// default handle points at the type's static empty block.
template <typename TCh> class CStrHandleT
{
public:
    CStrHandleT() : m_phdr(PhdrEmpty()) {}
    // Constant: a global bound to a literal is ready before any initialiser runs.
    template <size_t N> constexpr CStrHandleT(const SStrLitT<TCh, N> &lit) : m_phdr(PhdrStatic(&lit.hdr)) {}
    CStrHandleT(const CStrHandleT &h);
    CStrHandleT(CStrHandleT &&h) noexcept;
    ~CStrHandleT();
    // Self-assignment is safe: the new block is counted before the old one is released.
    CStrHandleT &operator=(const CStrHandleT &h);
    CStrHandleT &operator=(CStrHandleT &&h) noexcept;

    // Points at a literal's block without counting.
    template <size_t N> void InitStatic(const SStrLitT<TCh, N> &lit) { SetBlock(PhdrStatic(&lit.hdr)); }

    // 0 for a static block.
    int32_t CRef() const;

protected:
    static constexpr SStrHdr *PhdrStatic(const SStrHdr *phdr) { return const_cast<SStrHdr *>(phdr); }
    static SStrHdr *PhdrEmpty()
    {
        if constexpr (sizeof(TCh) == 1)
            return PhdrStatic(&g_strlitEmpty.hdr);
        else
            return PhdrStatic(&g_wstrlitEmpty.hdr);
    }
    // Takes over phdr's reference and releases the old block.
    void SetBlock(SStrHdr *phdr);
    const TCh *PchBlock() const { return reinterpret_cast<const TCh *>(m_phdr + 1); }

    SStrHdr *m_phdr; // never null
};

// Hands a string block from one slot to its next owner without a count
// round trip. A count of kcRefPending marks a block with exactly one
// pending owner: Take leaves it so, AddRef claims it (it becomes 1) or adds
// one to any other non-zero count. Static blocks (count 0) are never
// touched. Counts change atomically.
struct SSharedCountRef
{
    static constexpr int32_t kcRefPending = 0xffff;

    // Moves the block out of the slot, leaving the static empty block there.
    static SStrHdr *Take(SStrHdr **pphdrSlot);
    static SStrHdr *AddRef(SStrHdr *phdr);
    // A non-zero count - 1; the block is freed at 0.
    static void Release(SStrHdr *phdr);
};

extern template class CStrHandleT<char>;
extern template class CStrHandleT<char16_t>;

class CStr : public CStrHandleT<char>
{
public:
    CStr() = default;
    // At most cchMax characters, stopping at the terminator; null, empty or
    // a maximum of 0 give the empty string.
    explicit CStr(const char *psz, uint64_t cchMax = kcchStrAll);
    template <size_t N> constexpr CStr(const SStrLitT<char, N> &lit) : CStrHandleT(lit) {}

    static CStr CStrZeroed(uint64_t cch);
    static CStr CStrLower(const char *psz);
    // UTF-16 to UTF-8; a text that does not convert gives the empty string.
    static CStr CStrFromWide(const char16_t *pwch, uint64_t cwch = kcchStrAll);

    void Assign(const CStr &str) { *this = str; }
    void AssignSz(const char *psz);
    // Count 1: the block itself; shared or static: a private copy first.
    char *PchMakeUnique();

    // Editing builds a new block, so other holders of the old one keep their text.
    void AppendSz(const char *psz);
    // [ichStart, ichEnd) becomes the replacement's text. False without change
    // when both are empty, or when the range does not lie inside the text.
    bool ReplaceRange(int ichStart, int ichEnd, const CStr &strRepl);
    // [ichBegin, ichEnd) clamped to the text; an empty or reversed range gives "".
    void CStrSub(CStr *pstrOut, int ichBegin, int ichEnd) const;
    // Shares the block when there is nothing to lower.
    static void ToLower(CStr *pstrOut, const CStr &str);

    // -1 when ichFrom is outside [0, length) or the pattern does not occur.
    int IndexOf(const char *pszPattern, int ichFrom) const;

    static void Format(CStr *pstrOut, const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // A formatter error gives the empty string.
    static void FormatV(CStr *pstrOut, const char *pszFormat, va_list args);

    const char *Psz() const { return PchBlock(); }
    int Cch() const;
    bool FEmpty() const { return Psz()[0] == 0; }
};

static_assert(sizeof(CStr) == 8);

class CWStr : public CStrHandleT<char16_t>
{
public:
    CWStr() = default;
    // UTF-8 to UTF-16; null, empty or a text that does not convert give "".
    explicit CWStr(const char *psz);
    template <size_t N> CWStr(const SStrLitT<char16_t, N> &lit) : CStrHandleT(lit) {}

    static CWStr CWStrFromCStr(const CStr &str) { return CWStr(str.Psz()); }

    const char16_t *Pwch() const { return PchBlock(); }
    int Cwch() const;
};

static_assert(sizeof(CWStr) == 8);

// The output of StrSplit: clear, append and count over a list of handles.
class IStrList
{
public:
    virtual void Clear() = 0;
    virtual void Append(const CStr &str) = 0;
    virtual int C() const = 0;

protected:
    ~IStrList() = default;
};

// Null texts read as empty throughout.
void StrConcat(CStr *pstrOut, const CStr &strA, const CStr &strB);
// Every occurrence, left to right, resuming after each inserted replacement.
// An empty pattern changes nothing.
void StrReplaceCStr(CStr *pstr, const CStr &strPattern, const CStr &strRepl);

bool FStartsWithNoCase(const char *psz, const char *pszPrefix);
bool FEndsWithNoCase(const char *psz, const char *pszSuffix);
// Sign of the first difference with A to Z folded.
int CompareSzNoCase(const char *pszA, const char *pszB);
int CompareCStrNoCase(const CStr *pstrA, const CStr *pstrB);
// -1, 0 or 1, bytes compared unsigned.
int CompareCStr(const CStr &strA, const CStr &strB);

// Just after the last character once at most cMax (0: any number) characters
// of the set are trimmed from the end; null for a null text.
const char *PchTrimEnd(const char *psz, const char *pszSet, int cMax);
void StrTrimChars(CStr *pstrOut, const char *psz, const char *pszSet, int cMax);
// At most cb - 1 characters and a terminator; nothing for cb < 1.
void StrCopyBounded(const char *psz, int cb, char *pchDest);
// Pieces between separators; once the list holds cSplitMax pieces (-1: no
// limit) the rest is the last piece. An empty separator gives the whole text.
void StrSplit(const char *psz, const char *pszSep, IStrList *plist, int cSplitMax);
void StrJoin(CStr *pstrOut, const char *pszSep, int c, const char *const *apsz);
void StrJoinCStr(CStr *pstrOut, const char *pszSep, int c, const CStr *astr);
