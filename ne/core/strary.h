#pragma once

#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/memk.h"
#include "ne/core/str.h"

#include <new>

// Array of string handles on the default heap. A handle is one pointer whose
// block count does not depend on the handle's address, so growth moves the
// handles bit-wise; only appends and releases touch the counts.
class CStrAry : public SAryHeader<CStr>
{
public:
    CStrAry() = default;
    explicit CStrAry(memk memkAry) { m_memk = memkAry; }
    CStrAry(const CStrAry &) = delete;
    CStrAry &operator=(const CStrAry &) = delete;
    ~CStrAry() { ReleaseAll(); }

    // Exactly c handles (at least the count).
    void SetCapacity(int c)
    {
        if (c < m_c)
            c = m_c;
        m_pv =
            static_cast<CStr *>(PvAryRealloc(m_pv, uint64_t(m_c) * sizeof(CStr), uint64_t(c) * sizeof(CStr)));
        m_cAlloc = c;
    }

    void Reserve(int c)
    {
        if (m_cAlloc < c)
            SetCapacity(CCapacityHeapRule(c));
    }

    CStr &Append(const CStr &str)
    {
        RequireRoomForOne();
        CStr strCopy = str; // str may live in this array's buffer
        Reserve(m_c + 1);
        return *new (&m_pv[m_c++]) CStr(static_cast<CStr &&>(strCopy));
    }

    // Releases every handle and frees the buffer, leaving an empty array.
    void ReleaseAll()
    {
        for (int i = 0; i < m_c; ++i)
            m_pv[i].~CStr();
        FreeHeapBuffer();
    }
    void Clear() { ReleaseAll(); }
};
