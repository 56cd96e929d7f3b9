#pragma once

#include <type_traits>

template <class T> class CAry;

// An array reached through a table of operations, so that code need not
// know the array's kind or capacity. A view lives on the stack next to the
// storage it points to and is never copied into data. Operations check no
// capacity or range: callers keep 0 <= count <= capacity, indices within
// [0, count] for insertion and [0, count) otherwise. Random picks draw
// from the global ISAAC generator.
template <class T> class CAryView
{
public:
    // Negative, 0 or positive as the first element orders before, with or
    // after the second; the platform's sort and search take the same form.
    using PfnCompare = int (*)(const void *, const void *);

    explicit CAryView(void *pDataNew) : pData(pDataNew) {}

    virtual void Append(const T *pv) = 0;
    // count += n; the address of the first of the n new, unwritten elements.
    virtual T *PAppendN(int n) = 0;
    virtual T *PAppend() = 0;
    virtual void AppendRange(const T *pBegin, const T *pEnd) = 0;
    virtual void AppendAry(const CAry<T> &ary) = 0;
    // n elements from src, one at a time.
    virtual void AppendN(int n, const T *pSrc) = 0;
    // n elements from src as one block copy.
    virtual void AppendCopy(int n, const T *pSrc) = 0;
    virtual void AppendFill(int n, const T *pv) = 0;
    virtual void Insert(int i, const T *pv) = 0;
    virtual T *PInsert(int i) = 0;
    virtual void InsertFill(int i, int n, const T *pv) = 0;
    virtual void Clear() = 0;
    // Elements are not touched.
    virtual void SetCount(int n) = 0;
    virtual void Reserve(int n) = 0;
    // Inserts in the order of cmp, in front of equal elements; the index.
    virtual int InsertSorted(const T *pv, PfnCompare pfnCompare) = 0;
    virtual T *PInsertSorted(const T *pv, PfnCompare pfnCompare) = 0;
    virtual T *PElement(int i) = 0;
    // a[i .. i + n - 1] = src[0 .. n - 1]; the count does not change.
    virtual void CopyTo(int i, int n, const T *pSrc) = 0;
    virtual void FillAt(int i, int n, const T *pv) = 0;
    // The element k places before the last.
    virtual T *PFromEnd(int k) = 0;
    virtual T *PRandom() = 0;
    virtual bool FIsEmpty() = 0;
    // p points at an element in use.
    virtual bool FContains(const T *p) = 0;
    virtual int Count() = 0;
    virtual T *PData() = 0;
    virtual int IndexOf(const T *p) = 0;
    virtual int RandomIndex() = 0;
    // Keeps the order.
    virtual void Remove(int i, int n) = 0;
    // Fills the gap from the end; the order is not kept.
    virtual void RemoveFast(int i, int n) = 0;
    virtual T Pop() = 0;
    virtual T PopRandom() = 0;
    virtual T PopRandomFast() = 0;
    virtual T Last() = 0;
    virtual bool FIsSorted(PfnCompare pfnCompare) = 0;
    // Over a[lo .. hi - 1]; the found element or null.
    virtual T *BSearchRange(const T *pKey, int lo, int hi, PfnCompare pfnCompare) = 0;
    virtual T *BSearch(const T *pKey, PfnCompare pfnCompare) = 0;
    virtual void SortRange(int lo, int hi, PfnCompare pfnCompare) = 0;
    virtual void Sort(PfnCompare pfnCompare) = 0;
    // Drops elements equal to the one kept before them; the count before.
    virtual int Unique(PfnCompare pfnCompare) = 0;
    // Drops elements equal to any earlier one, keeping first occurrences.
    virtual void UniqueAll(PfnCompare pfnCompare) = 0;
    virtual void Shuffle() = 0;
    virtual void Reverse() = 0;
    virtual int SizeBytes() = 0;

    // Scales the elements to sum to 1. A zero sum has no such scale and
    // leaves the elements as they are.
    void NormalizeSum() requires std::is_floating_point_v<T>
    {
        T sum = 0;
        for (int j = 0; j < Count(); ++j)
            sum += *PElement(j);
        if (sum == 0)
            return;
        const T inv = T(1) / sum;
        for (int j = 0; j < Count(); ++j)
            *PElement(j) *= inv;
    }

    void *pData; // the array's storage

protected:
    ~CAryView() = default;
};
