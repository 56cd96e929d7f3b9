#pragma once

#include "ne/core/ary.h"
#include "ne/core/random.h"
#include "ne/math/aryview.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#if QM_VALIDATE
#include "ne/core/fatalexit.h"
#endif

// N elements stored inline followed by the count; no heap memory. The
// storage has no constructor: users clear it and set count themselves.
template <class T, int N> struct CFixedAry
{
    static_assert(std::is_trivially_copyable_v<T>, "elements move bit-wise");

    T a[N];
    int count; // 0 <= count <= N
};

// The operations of fixed arrays that never read the count; the same for
// every capacity.
template <class T> class CFixedAryViewBase : public CAryView<T>
{
public:
    using typename CAryView<T>::PfnCompare;
    using CAryView<T>::CAryView;

    void Reserve(int) override {}
    T *PElement(int i) override { return A() + i; }
    void CopyTo(int i, int n, const T *pSrc) override
    {
        if (n > 0)
            std::memmove(A() + i, pSrc, size_t(n) * sizeof(T));
    }
    void FillAt(int i, int n, const T *pv) override
    {
        const T v = *pv;
        for (int j = 0; j < n; ++j)
            A()[i + j] = v;
    }
    T *PData() override { return A(); }
    int IndexOf(const T *p) override { return int(p - A()); }
    T *BSearchRange(const T *pKey, int lo, int hi, PfnCompare pfnCompare) override
    {
        if (hi <= lo)
            return nullptr;
        return static_cast<T *>(std::bsearch(pKey, A() + lo, size_t(hi - lo), sizeof(T), pfnCompare));
    }
    void SortRange(int lo, int hi, PfnCompare pfnCompare) override
    {
        if (hi - lo > 1)
            std::qsort(A() + lo, size_t(hi - lo), sizeof(T), pfnCompare);
    }

protected:
    ~CFixedAryViewBase() = default;
    T *A() { return static_cast<T *>(this->pData); }
};

// The view of a CFixedAry<T, N>.
template <class T, int N> class CFixedAryView final : public CFixedAryViewBase<T>
{
public:
    using typename CAryView<T>::PfnCompare;
    using CFixedAryViewBase<T>::PElement;

    explicit CFixedAryView(CFixedAry<T, N> &ary) : CFixedAryViewBase<T>(&ary) {}

    void Append(const T *pv) override
    {
        const T v = *pv;
        *PGrow(1) = v;
    }
    T *PAppendN(int n) override { return PGrow(n); }
    T *PAppend() override { return PGrow(1); }
    void AppendRange(const T *pBegin, const T *pEnd) override { AppendCopy(int(pEnd - pBegin), pBegin); }
    void AppendAry(const CAry<T> &ary) override { AppendCopy(ary.m_c, ary.m_pv); }
    void AppendN(int n, const T *pSrc) override
    {
        for (int j = 0; j < n; ++j)
            Append(pSrc + j);
    }
    void AppendCopy(int n, const T *pSrc) override
    {
        if (n <= 0)
            return;
        T *p = PGrow(n);
        std::memmove(p, pSrc, size_t(n) * sizeof(T));
    }
    void AppendFill(int n, const T *pv) override
    {
        const T v = *pv;
        for (int j = 0; j < n; ++j)
            *PGrow(1) = v;
    }
    void Insert(int i, const T *pv) override
    {
        const T v = *pv;
        *PInsert(i) = v;
    }
    T *PInsert(int i) override
    {
        const int c = Ary().count;
        PGrow(1);
        if (i < c)
            std::memmove(A() + i + 1, A() + i, size_t(c - i) * sizeof(T));
        return A() + i;
    }
    void InsertFill(int i, int n, const T *pv) override
    {
        if (n <= 0)
            return;
        const T v = *pv;
        const int c = Ary().count;
        PGrow(n);
        if (i < c)
            std::memmove(A() + i + n, A() + i, size_t(c - i) * sizeof(T));
        for (int j = 0; j < n; ++j)
            A()[i + j] = v;
    }
    void Clear() override { Ary().count = 0; }
    void SetCount(int n) override { Ary().count = n; }
    int InsertSorted(const T *pv, PfnCompare pfnCompare) override
    {
        const T v = *pv;
        const int c = Ary().count;
        if (c > 0 && pfnCompare(A() + c - 1, &v) < 0) {
            Append(&v);
            return c;
        }
        int lo = 0, hi = c - 1, m = 0, d = 0;
        while (hi >= lo) {
            m = (lo + hi) / 2;
            d = pfnCompare(&v, A() + m);
            if (d <= 0)
                hi = m - 1;
            else
                lo = m + 1;
            if (d == 0)
                break;
        }
        // An equal element gets the new one in front of it.
        const int i = d > 0 ? m + 1 : m;
        Insert(i, &v);
        return i;
    }
    T *PInsertSorted(const T *pv, PfnCompare pfnCompare) override
    {
        return A() + InsertSorted(pv, pfnCompare);
    }
    T *PFromEnd(int k) override { return A() + Ary().count - 1 - k; }
    T *PRandom() override { return A() + RandomIndex(); }
    bool FIsEmpty() override { return Ary().count == 0; }
    bool FContains(const T *p) override { return p >= A() && p < A() + Ary().count; }
    int Count() override { return Ary().count; }
    int RandomIndex() override
    {
        const uint32_t c = uint32_t(Ary().count);
        // An empty array has no index to draw; 0 keeps the caller in bounds.
        return c ? int(IsaacGlobal().NextU32() % c) : 0;
    }
    void Remove(int i, int n) override
    {
        if (n <= 0)
            return;
        int &c = Ary().count;
        if (i + n < c)
            std::memmove(A() + i, A() + i + n, size_t(c - i - n) * sizeof(T));
        c -= n;
    }
    void RemoveFast(int i, int n) override
    {
        int &c = Ary().count;
        const int k = n < c - i - n ? n : c - i - n;
        for (int j = 0; j < k; ++j)
            A()[i + j] = A()[c - 1 - j];
        c -= n;
    }
    T Pop() override
    {
        Validate(Ary().count > 0, "pop from an empty fixed array");
        return A()[--Ary().count];
    }
    T PopRandom() override
    {
        Validate(Ary().count > 0, "pop from an empty fixed array");
        const int r = RandomIndex();
        const T v = A()[r];
        Remove(r, 1);
        return v;
    }
    T PopRandomFast() override
    {
        Validate(Ary().count > 0, "pop from an empty fixed array");
        const int r = RandomIndex();
        const T v = A()[r];
        RemoveFast(r, 1);
        return v;
    }
    T Last() override { return A()[Ary().count - 1]; }
    bool FIsSorted(PfnCompare pfnCompare) override
    {
        for (int j = 0; j + 1 < Ary().count; ++j) {
            if (pfnCompare(A() + j, A() + j + 1) > 0)
                return false;
        }
        return true;
    }
    T *BSearch(const T *pKey, PfnCompare pfnCompare) override
    {
        return this->BSearchRange(pKey, 0, Ary().count, pfnCompare);
    }
    void Sort(PfnCompare pfnCompare) override { this->SortRange(0, Ary().count, pfnCompare); }
    int Unique(PfnCompare pfnCompare) override
    {
        int &c = Ary().count;
        const int cBefore = c;
        int j = 1;
        while (j < c && pfnCompare(A() + j - 1, A() + j) != 0)
            ++j;
        if (j >= c)
            return cBefore;
        int w = j;
        for (int k = j + 1; k < c; ++k) {
            if (pfnCompare(A() + w - 1, A() + k) != 0)
                A()[w++] = A()[k];
        }
        c = w;
        return cBefore;
    }
    void UniqueAll(PfnCompare pfnCompare) override
    {
        int &c = Ary().count;
        if (c <= 0)
            return;
        // Slots between w and j hold elements equal to kept ones, so
        // comparing against them keeps the result right.
        int w = 1;
        for (int j = 1; j < c; ++j) {
            bool fSeen = false;
            for (int k = 0; k < j && !fSeen; ++k)
                fSeen = pfnCompare(A() + k, A() + j) == 0;
            if (fSeen)
                continue;
            if (w != j)
                A()[w] = A()[j];
            ++w;
        }
        c = w;
    }
    void Shuffle() override
    {
        const int c = Ary().count;
        for (int j = 0; j + 1 < c; ++j) {
            const int k = int(IsaacGlobal().NextU32() % uint32_t(c - j));
            if (k != 0) {
                const T t = A()[j];
                A()[j] = A()[j + k];
                A()[j + k] = t;
            }
        }
    }
    void Reverse() override
    {
        const int c = Ary().count;
        for (int j = 0; j < c / 2; ++j) {
            const T t = A()[j];
            A()[j] = A()[c - 1 - j];
            A()[c - 1 - j] = t;
        }
    }
    int SizeBytes() override { return Ary().count * int(sizeof(T)); }

private:
    CFixedAry<T, N> &Ary() { return *static_cast<CFixedAry<T, N> *>(this->pData); }
    T *A() { return Ary().a; }
    // count += n; the first new slot.
    T *PGrow(int n)
    {
        int &c = Ary().count;
        Validate(n <= N - c, "fixed array full");
        T *p = A() + c;
        c += n;
        return p;
    }
    static void Validate([[maybe_unused]] bool f, [[maybe_unused]] const char *pszWhat)
    {
#if QM_VALIDATE
        if (!f)
            FatalExit(pszWhat);
#endif
    }
};

// The two float tables, built once in fixedary.cpp.
extern template class CFixedAryViewBase<float>;
extern template class CFixedAryView<float, 7>;
extern template class CFixedAryView<float, 4>;
