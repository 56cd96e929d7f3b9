#pragma once

#include "ne/core/allocstack.h"
#include "ne/core/ary.h"
#include "ne/core/memk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The scratch frame an array's buffer lives in; iFrame -1 when the array was
// made outside every frame and so can never hold memory.
struct SScratchFrame
{
    int iFrame;      // depth: marks open minus one
    SAllocMark mark; // copy of that frame's mark
};

// The calling thread's innermost open frame, or iFrame -1.
SScratchFrame ScratchFrameCurrent();
// True when frame is the calling thread's innermost open frame.
bool FScratchFrameInnermost(int iFrame, const SAllocMark &mark);
// cb bytes aligned 16 from the calling thread's stack; null for 0 bytes.
void *PvScratchAlloc(uint64_t cb);

// Array whose buffer is on the calling thread's scratch stack, bound to the
// frame open at its construction and valid only inside it. It grows only
// while that frame is the innermost one: growing at any other time empties
// it. Frees are no-ops; the frame's pop reclaims the buffer.
template <class T> class CScratchAry : public SAryHeader<T>
{
    static_assert(std::is_trivially_copyable_v<T>, "elements move bit-wise");

public:
    explicit CScratchAry(int cInitial = 0, memk memkAry = MEMK_Ary)
    {
        this->m_memk = memkAry;
        BindToCurrentMark();
        if (cInitial > 0)
            SetCapacity(cInitial);
    }
    CScratchAry(const CScratchAry &) = delete;
    CScratchAry &operator=(const CScratchAry &) = delete;

    void BindToCurrentMark()
    {
        SScratchFrame frame = ScratchFrameCurrent();
        m_iFrame = frame.iFrame;
        m_markFrame = frame.mark;
    }

    // Exactly c elements when the array's frame is innermost; else empties.
    void SetCapacity(int c)
    {
        if (c < 0 || m_iFrame < 0 || !FScratchFrameInnermost(m_iFrame, m_markFrame)) {
            Free();
            return;
        }
        int cKeep = this->m_c < c ? this->m_c : c;
        T *pvNew = static_cast<T *>(PvScratchAlloc(uint64_t(c) * sizeof(T)));
        if (cKeep > 0)
            std::memcpy(static_cast<void *>(pvNew), this->m_pv, uint64_t(cKeep) * sizeof(T));
        this->m_pv = pvNew;
        this->m_c = cKeep;
        this->m_cAlloc = c;
    }

    // Capacity for cNeeded by the scratch rule.
    void Grow(int cNeeded) { SetCapacity(CCapacityScratchRule(cNeeded)); }

    void Reserve(int c)
    {
        if (this->m_cAlloc < c)
            Grow(c);
    }

    // The new last slot, uninitialised; null when the array could not grow.
    T *PAppend()
    {
        if (this->m_c == kcAryMax)
            return nullptr;
        Reserve(this->m_c + 1);
        if (this->m_c + 1 > this->m_cAlloc)
            return nullptr;
        return &this->m_pv[this->m_c++];
    }

    // The stored copy; null when the array could not grow.
    T *Append(const T &t)
    {
        T tCopy = t;
        T *pt = PAppend();
        if (pt)
            *pt = tCopy;
        return pt;
    }

    // Bounded text building over a capacity the owner reserved: appends at
    // most the room left less one byte, kept free for a terminator; never grows.
    void AppendBytesBounded(int n, const void *pb) requires(sizeof(T) == 1)
    {
        int cRoom = this->m_cAlloc - this->m_c - 1;
        if (n <= 0 || cRoom <= 0 || !pb)
            return;
        int c = n < cRoom ? n : cRoom;
        std::memcpy(this->m_pv + this->m_c, pb, uint64_t(c));
        this->m_c += c;
    }
    void AppendSzBounded(const char *psz) requires(sizeof(T) == 1)
    {
        if (psz)
            AppendBytesBounded(int(strnlen(psz, uint64_t(kcAryMax))), psz);
    }

    // Empties the array; the memory goes back with the frame.
    void Free()
    {
        this->m_pv = nullptr;
        this->m_c = 0;
        this->m_cAlloc = 0;
    }

    void SetCapacityInt(int c) requires(sizeof(T) == 4) { SetCapacity(c); }
    void SetCapacityByte(int c) requires(sizeof(T) == 1) { SetCapacity(c); }
    void SetCapacityPtr(int c) requires(sizeof(T) == 8) { SetCapacity(c); }

    int m_cMax = kcAryMax;
    int m_iFrame = -1;
    SAllocMark m_markFrame = {};
};

static_assert(sizeof(CScratchAry<void *>) == 48);
