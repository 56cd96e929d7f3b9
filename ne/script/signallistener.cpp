#include "ne/script/signallistener.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/script/signalhub.h"

namespace {

void FreeRef(CSignalListener::SRef *pref, bool fListenerGuards)
{
    g_signalhub.UnlinkFromListener(pref, fListenerGuards);
    g_signalhub.UnlinkFromSignal(pref);
    g_signalhub.m_slotheapRef.Free(pref);
}

} // namespace

CSignalListener::~CSignalListener()
{
    UnsubscribeAll();
    while (first)
        FreeRef(first, true);
}

void CSignalListener::Subscribe(int32_t signalNumber)
{
    if (signalNumber < 0 || signalNumber >= kcSignal) {
        qv::LogChannel("Script", "Subscribe: signal %d out of range\n", signalNumber);
        return;
    }
    for (SRef *pref = first; pref; pref = pref->nextInListener) {
        if (pref->signalNumber == signalNumber)
            return;
    }
    SRef *pref = static_cast<SRef *>(g_signalhub.m_slotheapRef.PvAlloc());
    if (!pref) {
        qv::LogChannel("Script", "Subscribe: no subscription record left for signal %d\n", signalNumber);
        return;
    }
    CSignalHub::SSignalList &siglist = g_signalhub.m_asiglist[signalNumber];
    *pref = SRef{signalNumber, this, nullptr, last, nullptr, siglist.last};
    if (last)
        last->nextInListener = pref;
    else
        first = pref;
    last = pref;
    if (siglist.last)
        siglist.last->nextInSignal = pref;
    else
        siglist.first = pref;
    siglist.last = pref;
}

void CSignalListener::Unsubscribe(int32_t signalNumber)
{
    for (SRef *pref = first; pref; pref = pref->nextInListener) {
        if (pref->signalNumber == signalNumber) {
            FreeRef(pref, true);
            return;
        }
    }
}

void CSignalListener::UnsubscribeAll()
{
    // Walks over the listener's own list are not moved: no walker empties the list it walks.
    while (first)
        FreeRef(first, false);
}
