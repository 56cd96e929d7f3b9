#pragma once

#include "ne/core/scratchary.h"
#include "ne/core/str.h"

// A list of string handles in the calling thread's scratch frame, the usual
// output of StrSplit. Each slot holds one reference, dropped by Clear or the
// destructor, which must run before the frame is popped. Like every scratch
// array it grows only while its frame is the innermost one.
class CScratchStrList final : public IStrList
{
public:
    CScratchStrList() = default;
    CScratchStrList(const CScratchStrList &) = delete;
    CScratchStrList &operator=(const CScratchStrList &) = delete;
    ~CScratchStrList() { Clear(); }

    void Clear() override;
    void Append(const CStr &str) override;
    int C() const override { return m_ary.C(); }

    const CStr &operator[](int i) const { return *reinterpret_cast<const CStr *>(&m_ary[i]); }

private:
    // Handles are a single pointer, so they move bit-wise with the buffer.
    struct alignas(CStr) SSlot
    {
        unsigned char ab[sizeof(CStr)];
    };

    CScratchAry<SSlot> m_ary{0, MEMK_String};
};
