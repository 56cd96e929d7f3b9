#pragma once

#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/natives/nativeblock.h"

// Builds a list result of element kind vk. The elements are gathered in a scratch array of T
// (as wide as the kind) in a frame of its own on the calling thread's scratch stack, so the
// array is the innermost frame's while fnFill appends to it and an outer frame is left as it
// was; only the final list comes from the list heap, as an owned copy that holds a reference
// for each element of a reference kind. fnFill(CScratchAry<T> *) appends, or hands the array to
// an engine operation that does. Null only when no list can be had (or for more elements than
// a list counts, a script error); the thunk turns null into an empty list of the kind.
// Main thread.
template <class T, class Fn> CSpliceList *PNativeListBuild(vark vk, Fn &&fnFill)
{
    CAllocStack *pstack = PAllocStack();
    pstack->PushMark();
    CSpliceList *plist;
    {
        CScratchAry<T> ary(0, MEMK_Ary);
        fnFill(&ary);
        plist = PNativeListNew(vk, ary.C(), ary.m_pv);
        pstack->FreeRaw(ary.m_pv);
    }
    pstack->PopMark();
    return plist;
}
