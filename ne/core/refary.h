#pragma once

#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/memk.h"
#include "ne/core/ptrset.h"

// Array of tracked references: every slot that holds a target is registered,
// by its address, in the target's back-pointer set (its `referrers`), so the
// target's death nulls the slot. Registrations follow the slots when the
// buffer moves. Owned by one thread (the targets' thread); no lock.
template <class T> class CRefAry : public SAryHeader<T *>
{
public:
    CRefAry() = default;
    explicit CRefAry(memk memkAry) { this->m_memk = memkAry; }
    CRefAry(const CRefAry &) = delete;
    CRefAry &operator=(const CRefAry &) = delete;
    ~CRefAry() { Clear(); }

    // Moves the slots to a buffer of c (at least the count) and moves every
    // registration with them.
    void SetCapacity(int c)
    {
        if (c < this->m_c)
            c = this->m_c;
        T **ppOld = this->m_pv;
        T **ppNew = static_cast<T **>(PvAryRealloc(nullptr, 0, uint64_t(c) * sizeof(T *)));
        for (int i = 0; i < this->m_c; ++i) {
            ppNew[i] = ppOld[i];
            if (ppNew[i]) {
                ReferrersOf(ppNew[i]).Add(&ppNew[i]);
                ReferrersOf(ppNew[i]).Remove(&ppOld[i]);
            }
        }
        MemFree(ppOld);
        this->m_pv = ppNew;
        this->m_cAlloc = c;
    }

    void Reserve(int c)
    {
        if (this->m_cAlloc < c)
            SetCapacity(CCapacityHeapRule(c));
    }

    // The new slot, registered with p unless p is null.
    T **Append(T *p)
    {
        this->RequireRoomForOne();
        Reserve(this->m_c + 1);
        T **pp = &this->m_pv[this->m_c++];
        *pp = p;
        if (p)
            ReferrersOf(p).Add(pp);
        return pp;
    }

    // Removes c slots from iFirst by moving the last ones into the gap (the survivors' order is
    // not kept); every moved slot's registration follows it. Returns the new count. The range
    // must lie inside the array.
    int RemoveRangeUnordered(int iFirst, int c)
    {
        const int n = this->m_c;
        const int cMove = c < n - iFirst - c ? c : n - iFirst - c;
        for (int i = 0; i < cMove; ++i) {
            T **ppTo = &this->m_pv[iFirst + i];
            T *pFrom = this->m_pv[n - 1 - i];
            if (*ppTo == pFrom)
                continue;
            if (*ppTo)
                ReferrersOf(*ppTo).Remove(ppTo);
            *ppTo = pFrom;
            if (pFrom)
                ReferrersOf(pFrom).Add(ppTo);
        }
        for (int i = n - c; i < n; ++i) {
            if (this->m_pv[i])
                ReferrersOf(this->m_pv[i]).Remove(&this->m_pv[i]);
            this->m_pv[i] = nullptr;
        }
        this->m_c = n - c;
        return this->m_c;
    }

    // Removes slot i (inside the array) keeping the survivors' order; every moved slot's
    // registration follows it.
    void RemoveAtOrdered(int i)
    {
        if (this->m_pv[i])
            ReferrersOf(this->m_pv[i]).Remove(&this->m_pv[i]);
        for (int j = i; j + 1 < this->m_c; ++j) {
            T *p = this->m_pv[j + 1];
            if (p) {
                ReferrersOf(p).Remove(&this->m_pv[j + 1]);
                ReferrersOf(p).Add(&this->m_pv[j]);
            }
            this->m_pv[j] = p;
        }
        this->m_pv[--this->m_c] = nullptr;
    }

    // True when no slot holds a reference (also when the array is empty).
    bool FAllNull() const
    {
        for (int i = 0; i < this->m_c; ++i) {
            if (this->m_pv[i])
                return false;
        }
        return true;
    }

    // Unregisters every held slot, frees the buffer and empties the array.
    void Clear()
    {
        for (int i = 0; i < this->m_c; ++i) {
            if (this->m_pv[i])
                ReferrersOf(this->m_pv[i]).Remove(&this->m_pv[i]);
        }
        this->FreeHeapBuffer();
    }
};
