#include "ne/natives/rendezvous.h"

#include "ne/natives/nativebodies.h"

void CRendezvous::Arrive()
{
    ++m_cthread;
    if (m_cthread >= m_cthreadMax)
        Complete(kSpliceOutcomeGameClockRuns);
    else
        RunWithCurrentSpliceThread(this);
}

CRendezvous *NativeRendezvousNew(const CGlobalNativeCtx *, int32_t cthreadmax)
{
    return new CRendezvous(cthreadmax);
}

void NativeRendezvousArrive(const CGlobalNativeCtx *, CRendezvous *rendezvous)
{
    if (rendezvous)
        rendezvous->Arrive();
}
