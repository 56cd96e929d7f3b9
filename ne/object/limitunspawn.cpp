#include "ne/object/limitunspawn.h"

#include "ne/core/ary.h"
#include "ne/object/lo.h"

namespace {

// The objects handed over to go at the next pass; each holds a counted reference.
CAry<CLo *> &DeferredUnspawns()
{
    static CAry<CLo *> s_aryplo(MEMK_Object);
    return s_aryplo;
}

struct SDeferredGroup
{
    const CLo *plo; // the group's first object; the list is emptied before its objects go
    float distance;
    float secondsDelay;
};

CAry<SDeferredGroup> &DeferredGroups()
{
    static CAry<SDeferredGroup> s_arygroup(MEMK_Object);
    return s_arygroup;
}

int IGroupOf(const CLo *plo)
{
    const CAry<SDeferredGroup> &arygroup = DeferredGroups();
    for (int i = 0; i < arygroup.C(); ++i)
        if (arygroup[i].plo == plo)
            return i;
    return -1;
}

} // namespace

void CLimitUnspawnManager::EnforceLimits()
{
    // No object can be added to a category yet, so no cap is exceeded.
    CAry<CLo *> aryplo(MEMK_Object);
    aryplo.Swap(DeferredUnspawns());
    for (CLo *plo : aryplo) {
        CLo::Destroy(plo);
        ReleaseCounted(plo);
    }
}

void CLimitUnspawnManager::AddToDeferUnspawn(CLo *plo)
{
    if (!plo)
        return;
    for (CLo *ploListed : DeferredUnspawns())
        if (ploListed == plo)
            return;
    ++plo->refcount;
    DeferredUnspawns().Append(plo);
}

void CLimitUnspawnManager::AddGroupToDeferUnspawn(CLo *plo, float distance, float secondsDelay)
{
    if (!plo || IGroupOf(plo) >= 0)
        return;
    DeferredGroups().Append(SDeferredGroup{plo, distance, secondsDelay});
}

bool CLimitUnspawnManager::RemoveGroupFromDefer(const CLo *plo)
{
    const int i = IGroupOf(plo);
    if (i < 0)
        return false;
    DeferredGroups().RemoveAt(i);
    return true;
}

bool CLimitUnspawnManager::FIsDeferred(const CLo *plo)
{
    return IGroupOf(plo) >= 0;
}
