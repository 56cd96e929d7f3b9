#include "ne/online/startuplocks.h"

#include "ne/core/staticlock.h"

namespace {

CStaticLock s_alockStartupPhase2[kcStartupPhase2Lock];

} // namespace

CStaticLock *PStartupPhase2Lock(int i)
{
    return i >= 0 && i < kcStartupPhase2Lock ? &s_alockStartupPhase2[i] : nullptr;
}
