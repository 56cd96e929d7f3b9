#include "ne/core/strlist.h"

#include <new>

void CScratchStrList::Clear()
{
    for (SSlot &slot : m_ary)
        reinterpret_cast<CStr *>(&slot)->~CStr();
    m_ary.Free();
}

void CScratchStrList::Append(const CStr &str)
{
    // Held first: str may be one of our own slots, which a grow moves.
    CStr strHeld(str);
    const bool fFull = m_ary.C() == m_ary.m_cAlloc;
    if (fFull && (m_ary.m_iFrame < 0 || !FScratchFrameInnermost(m_ary.m_iFrame, m_ary.m_markFrame))) {
        // The array would empty itself; drop our references with it rather than leak them.
        Clear();
        return;
    }
    SSlot *pslot = m_ary.PAppend();
    if (pslot)
        new (pslot) CStr(static_cast<CStr &&>(strHeld));
}
