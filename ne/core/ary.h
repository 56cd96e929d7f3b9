#pragma once

#include "ne/core/heap.h"
#include "ne/core/memk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The engine's growable arrays. Elements are moved bit-wise when a buffer
// changes; arrays of counted or tracked references have their own copy step.
// No array takes a lock: each belongs to one thread at a time.

// The largest count or capacity of an array.
constexpr int kcAryMax = 0x7fffffff;

// Capacity for a needed count under the heap rule (every heap buffer, block
// list and mark list): below 512 the next power of two, at least 8; from 512
// on, rounded up to a multiple of a quarter of the largest power of two not
// above the count. Saturates at the largest int.
int CCapacityHeapRule(int cNeeded);
// The scratch rule (scratch arrays, string builders): below 512 as the heap
// rule; from 512 on, the count plus a quarter of it.
int CCapacityScratchRule(int cNeeded);

// New heap buffer of cbNew bytes aligned 16 holding the first cbCopy bytes of
// pvOld, which is freed. A size of 0 gives null.
void *PvAryRealloc(void *pvOld, uint64_t cbCopy, uint64_t cbNew);

// The header every array begins with: {buffer, count, a zero word, category,
// capacity}. Buffers are aligned 16 so arrays of SIMD vectors need no care.
template <class T> struct SAryHeader
{
    T *m_pv = nullptr;      // null while the capacity is 0
    int m_c = 0;            // elements in use
    int m_nZero = 0;        // always 0
    memk m_memk = MEMK_Ary; // statistics only
    int m_cAlloc = 0;       // capacity in elements

    int C() const { return m_c; }
    bool FEmpty() const { return m_c == 0; }
    T &operator[](int i) { return m_pv[i]; }
    const T &operator[](int i) const { return m_pv[i]; }
    T *begin() { return m_pv; }
    T *end() { return m_pv + m_c; }
    const T *begin() const { return m_pv; }
    const T *end() const { return m_pv + m_c; }

    // FNV-1 over 64-bit elements; an empty array gives the offset basis.
    uint64_t HashU64() const requires(sizeof(T) == 8)
    {
        constexpr uint64_t kHashBasis = 0xcbf29ce484222325ull;
        constexpr uint64_t kHashPrime = 0x100000001b3ull;
        uint64_t h = kHashBasis;
        for (int i = 0; i < m_c; ++i) {
            uint64_t u;
            std::memcpy(&u, &m_pv[i], sizeof(u));
            h = h * kHashPrime ^ u;
        }
        return h;
    }

    // Removes the element at i; the later ones move up one place. For elements that move
    // bytewise (pointers, plain records).
    void RemoveAt(int i) requires std::is_trivially_copyable_v<T>
    {
        std::memmove(m_pv + i, m_pv + i + 1, size_t(m_c - i - 1) * sizeof(T));
        --m_c;
    }

    // For arrays of pointers to records that keep their own index in the array (pmIndex, -1
    // while out): removes the record, the last entry taking its place. A record whose index
    // does not name it is left alone.
    template <class U> void RemoveIndexed(U *p, int32_t U::*pmIndex) requires std::is_same_v<T, U *>
    {
        const int i = p->*pmIndex;
        if (i < 0 || i >= m_c || m_pv[i] != p)
            return;
        U *pLast = m_pv[m_c - 1];
        m_pv[i] = pLast;
        pLast->*pmIndex = i;
        --m_c;
        p->*pmIndex = -1;
    }

    // For arrays whose buffer is the default heap's: frees it and empties
    // the array; the category stays.
    void FreeHeapBuffer()
    {
        MemFree(m_pv);
        m_pv = nullptr;
        m_c = 0;
        m_cAlloc = 0;
    }

    // The count cannot pass the largest int.
    void RequireRoomForOne() const
    {
        if (m_c == kcAryMax)
            FatalOutOfMemory(0, "array count");
    }

    // True when no element compares above its successor.
    bool FIsSorted(int (*pfnCompare)(const T *, const T *)) const
    {
        for (int i = 0; i + 1 < m_c; ++i) {
            if (pfnCompare(&m_pv[i], &m_pv[i + 1]) > 0)
                return false;
        }
        return true;
    }
};

static_assert(sizeof(SAryHeader<void *>) == 24);
static_assert(offsetof(SAryHeader<void *>, m_pv) == 0);
static_assert(offsetof(SAryHeader<void *>, m_c) == 8);
static_assert(offsetof(SAryHeader<void *>, m_nZero) == 12);
static_assert(offsetof(SAryHeader<void *>, m_memk) == 16);
static_assert(offsetof(SAryHeader<void *>, m_cAlloc) == 20);

// Growable array on the default heap. One family for every element size: the
// size-named members (AppendPtr, SetCapacityInt, ...) are the generic ones.
template <class T> class CAry : public SAryHeader<T>
{
    static_assert(std::is_trivially_copyable_v<T>, "elements move bit-wise");

public:
    CAry() = default;
    explicit CAry(memk memkAry) { this->m_memk = memkAry; }
    CAry(const CAry &) = delete;
    CAry &operator=(const CAry &) = delete;
    CAry(CAry &&other) noexcept { Swap(other); }
    CAry &operator=(CAry &&other) noexcept
    {
        if (this != &other) {
            Free();
            Swap(other);
        }
        return *this;
    }
    ~CAry() { MemFree(this->m_pv); }

    // Allocates exactly c elements and keeps the elements that fit.
    void SetCapacity(int c)
    {
        if (c < 0)
            c = 0;
        if (this->m_c > c)
            this->m_c = c;
        this->m_pv = static_cast<T *>(
            PvAryRealloc(this->m_pv, uint64_t(this->m_c) * sizeof(T), uint64_t(c) * sizeof(T)));
        this->m_cAlloc = c;
    }

    // Room for c elements by the heap rule; nothing when they already fit.
    void Reserve(int c)
    {
        if (this->m_cAlloc < c)
            SetCapacity(CCapacityHeapRule(c));
    }

    // The new last slot, uninitialised, for the caller to fill.
    T *PAppend()
    {
        this->RequireRoomForOne();
        Reserve(this->m_c + 1);
        return &this->m_pv[this->m_c++];
    }

    // Stores a copy taken before growing, so an element of this array may be
    // appended to it.
    T &Append(const T &t)
    {
        T tCopy = t;
        T *pt = PAppend();
        *pt = tCopy;
        return *pt;
    }

    // Replaces the contents by [ptBegin, ptEnd) in a buffer of exactly that
    // length, category "Ary".
    void CopyFrom(const T *ptBegin, const T *ptEnd)
    {
        Free();
        this->m_memk = MEMK_Ary;
        int c = int(ptEnd - ptBegin);
        SetCapacity(c);
        if (c > 0)
            std::memcpy(static_cast<void *>(this->m_pv), ptBegin, uint64_t(c) * sizeof(T));
        this->m_c = c;
    }

    // Frees the buffer and empties the array; the category stays.
    void Free() { this->FreeHeapBuffer(); }

    void Swap(CAry &other)
    {
        SAryHeader<T> tmp = *this;
        static_cast<SAryHeader<T> &>(*this) = other;
        static_cast<SAryHeader<T> &>(other) = tmp;
    }

    T &AppendPtr(T t) requires(sizeof(T) == 8) { return Append(t); }
    T &AppendInt(T t) requires(sizeof(T) == 4) { return Append(t); }
    T *Append16() requires(sizeof(T) == 16) { return PAppend(); }
    void AppendBytes(int cb, const void *pv) requires(sizeof(T) == 1)
    {
        if (cb <= 0)
            return;
        if (cb > kcAryMax - this->m_c)
            FatalOutOfMemory(uint64_t(cb), "byte array count");
        Reserve(this->m_c + cb);
        std::memcpy(this->m_pv + this->m_c, pv, size_t(cb));
        this->m_c += cb;
    }
    // A text's bytes without its terminator.
    void AppendSz(const char *psz) requires(sizeof(T) == 1)
    {
        if (psz)
            AppendBytes(int(std::strlen(psz)), psz);
    }
    void ReservePtr(int c) requires(sizeof(T) == 8) { Reserve(c); }
    void ReserveByte(int c) requires(sizeof(T) == 1) { Reserve(c); }
    void SetCapacityPtr(int c) requires(sizeof(T) == 8) { SetCapacity(c); }
    void SetCapacityInt(int c) requires(sizeof(T) == 4) { SetCapacity(c); }
    void SetCapacityByte(int c) requires(sizeof(T) == 1) { SetCapacity(c); }
    void SetCapacity16(int c) requires(sizeof(T) == 16) { SetCapacity(c); }
};

template <class T> using CPtrArray = CAry<T *>;
using CIntArray = CAry<int32_t>;
using SRecordAry = CAry<uint32_t>;

// Array of counted engine objects (a 32-bit `refcount` after the virtual
// table, deleted through the virtual destructor at 0). Each non-null slot
// holds one reference.
template <class T> class CRefPtrArray : public SAryHeader<T *>
{
public:
    CRefPtrArray() = default;
    explicit CRefPtrArray(memk memkAry) { this->m_memk = memkAry; }
    CRefPtrArray(const CRefPtrArray &) = delete;
    CRefPtrArray &operator=(const CRefPtrArray &) = delete;
    ~CRefPtrArray() { Clear(); }

    // Moves the elements to a buffer of c slots, adding each object's
    // reference for its new slot before dropping the old slot's.
    void Grow(int c)
    {
        if (c < this->m_c)
            c = this->m_c;
        T **ppNew = static_cast<T **>(PvAryRealloc(nullptr, 0, uint64_t(c) * sizeof(T *)));
        for (int i = 0; i < this->m_c; ++i) {
            T *p = this->m_pv[i];
            ppNew[i] = p;
            if (p) {
                ++p->refcount;
                Release(p);
            }
        }
        MemFree(this->m_pv);
        this->m_pv = ppNew;
        this->m_cAlloc = c;
    }

    // Stores p with a reference added.
    void Append(T *p)
    {
        if (this->m_c + 1 > this->m_cAlloc)
            Grow(CCapacityHeapRule(this->m_c + 1));
        if (p)
            ++p->refcount;
        this->m_pv[this->m_c++] = p;
    }

    // Drops every slot's reference and frees the buffer.
    void Clear()
    {
        for (int i = 0; i < this->m_c; ++i) {
            if (this->m_pv[i])
                Release(this->m_pv[i]);
        }
        this->FreeHeapBuffer();
    }

private:
    static void Release(T *p)
    {
        if (--p->refcount == 0)
            delete p;
    }
};
