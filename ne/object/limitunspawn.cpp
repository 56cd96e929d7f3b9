#include "ne/object/limitunspawn.h"

#include "ne/core/ary.h"
#include "ne/object/lo.h"

namespace {

CAry<CLo *> &DeferredUnspawns()
{
    static CAry<CLo *> s_aryplo(MEMK_Object);
    return s_aryplo;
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
    ++plo->refcount;
    DeferredUnspawns().Append(plo);
}
