#pragma once

#include "ne/script/splicesignature.h"
#include "ne/script/splicetype.h"

#include <cstdint>

struct CLambda;

// A list in compiled data or a native table.
struct SSpliceConstList
{
    const void *pvData;
    uint64_t c;
    uint64_t kind; // the elements' vark
};

// A script comparator: *pnResult negative when a sorts before b. False when the comparison
// could not finish (the comparator waited); the sort then stops.
struct SSpliceComparator
{
    bool (*pfnCompare)(void *pvContext, const void *pvA, const void *pvB, int32_t *pnResult);
    void *pvContext;
};

// Compares by running a script Proc on a fresh thread for each comparison: the thread's
// self is the self of the Proc's environment, its two arguments the elements (of the
// list's kind) and its result an int. A comparator that waits is aborted and the
// comparison fails. The Proc must outlive the comparator. Main thread.
class CSpliceProcComparator
{
public:
    CSpliceProcComparator(const CLambda &lam, vark vk);
    CSpliceProcComparator(const CSpliceProcComparator &) = delete;
    CSpliceProcComparator &operator=(const CSpliceProcComparator &) = delete;

    const SSpliceComparator &Cmp() const { return m_cmp; }

private:
    static bool FCompare(void *pvContext, const void *pvA, const void *pvB, int32_t *pnResult);

    const CLambda &m_lam;
    SSpliceParam m_aparam[2];
    SSpliceComparator m_cmp;
};

// A counted list value: a header over elements of one value kind packed at the kind's size.
// Lists over constant data or a caller's array copy on their first write; an owned list
// holds one reference for each element of a reference kind. Records come from the
// "CSpliceList" slot heap, owned blocks from the binned heaps. Invalid indexes and ranges
// are script errors that change nothing. Main thread; no lock; re-entrant (a comparator
// may sort other lists).
class CSpliceList
{
public:
    enum : uint8_t
    {
        kModeConstant, // over data that outlives the list
        kModeOwned,
        kModeBorrowed, // over a caller's array
    };
    // A count that reaches this makes the list immortal: never counted, never freed.
    static constexpr uint16_t s_cRefImmortal = 0xFFFF;
    static constexpr int s_cElementMax = 0xFFFF;
    // Lists longer than this are handed back unshuffled by ShuffledCopy.
    static constexpr int s_cShuffledCopyMax = 1024;

    // Constructs in a record from the heap (count 0): owned copies the elements
    // (references taken), borrowed points at them, constant points at them unless the kind
    // needs materialising, in which case the copy is owned and every element materialised.
    CSpliceList(int c, const void *pvSource, vark vk, uint8_t modeNew);
    CSpliceList(const CSpliceList &) = delete;
    CSpliceList &operator=(const CSpliceList &) = delete;

    // An owned copy of another list's elements; null when no record or block can be had.
    static CSpliceList *CSpliceListCopy(const CSpliceList *plist);
    // An owned list of cA elements from pvA followed by cB from pvB; null beyond
    // s_cElementMax elements.
    static CSpliceList *CSpliceListConcat(int cA, int cB, const void *pvA, const void *pvB, vark vk);

    void Retain()
    {
        if (refcount != s_cRefImmortal)
            ++refcount;
    }
    // At 0 the elements are released and the record goes back to its heap.
    void Release();
    // An owned list releases its reference elements and frees its block.
    void ReleaseElements();

    // Room for c elements: a block of the next power of two bytes when the list has less,
    // the elements copied over; the list becomes owned. False when no block can be had.
    bool Reserve(int c);
    // A list that is not owned gets a block of its own; its old storage is untouched.
    bool MakeOwned();
    // c values of the kind copied to storage that holds nothing, references taken.
    static void CopyElements(int c, void *pvDst, const void *pvSrc, vark vk);

    void *PvAt(int i) const { return static_cast<uint8_t *>(data) + i * VarkSize(kind); }
    // By bytes: identity for references, bit equality for floats.
    bool FContains(const void *pvValue) const { return IndexOf(pvValue) >= 0; }
    int IndexOf(const void *pvValue) const;
    void SetAt(int i, const void *pvValue);
    // i may be count (appends).
    void InsertAt(int i, const void *pvValue);
    // The other list's elements in their order, starting at i.
    void InsertList(int i, const CSpliceList *plistOther);
    void RemoveRange(int iStart, int c);

    // Every |dStep|-th element of [iStart, iEnd) as a new list, from the end backwards for a
    // negative step; negative ends count from the end. Null for an invalid range or a step
    // of 0.
    CSpliceList *Slice(int iStart, int iEnd, int dStep) const;
    // Random order from the engine's global generator.
    void ShuffleInPlace();
    // A shuffled owned copy; an empty list gives a new empty one, a list longer than
    // s_cShuffledCopyMax is handed back itself.
    CSpliceList *ShuffledCopy();
    // Sorts in place by the comparator; false when a comparison could not finish.
    bool Sort(const SSpliceComparator &cmp);
    // A sorted owned copy; null when a comparison could not finish.
    CSpliceList *SortedCopy(const SSpliceComparator &cmp) const;

    void *data; // the first element; the free-list link while the record is free
    uint16_t refcount;
    uint16_t count;
    uint32_t capacity; // bytes of the owned block; 0 when the list does not own its storage
    vark kind;
    uint8_t mode;
};

static_assert(sizeof(CSpliceList) == 24);

// A new list of c elements (count 0) from a record of the heap; null when the heap is
// exhausted or the count is out of range.
CSpliceList *PSpliceListNew(int c, const void *pvSource, vark vk, uint8_t mode);
// A new empty list of the kind.
CSpliceList *PSpliceListNewOfKind(vark vk);
// Swaps the bytes of two values of one kind, leaving references and weak registrations as
// they were: for values that hold no references of their own yet.
void SwapSpliceBytes(void *pvA, void *pvB, vark vk);
// Swaps two values of one kind; references stay balanced. Equal addresses do nothing.
void SwapSpliceValues(void *pvA, void *pvB, vark vk);
// The index of the first element of the constant list equal to the value, -1 when none;
// lists of structs or lists give -1, game times compare as the time their code stands for.
int ConstListIndexOf(const SSpliceConstList *pconst, const void *pvValue);
