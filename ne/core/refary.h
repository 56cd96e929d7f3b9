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
