#include "ne/script/signalhub.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/staticorder.h"
#include "ne/online/telemetry.h"
#include "ne/script/signalargs.h"

namespace {

constexpr int kcRefInitial = 512;
constexpr int kcRefGrow = 128;
constexpr uint64_t kcbRefAlign = 8;

using SRef = CSignalListener::SRef;

// Unlinks pref from one of its two lists, given by its link members. Forward walks whose
// cursor is pref's next link continue from the predecessor's next link (or the list's
// first word); backward walks whose cursor is pref's previous link continue from the
// successor's previous link (or the list's last word).
template <SRef *SRef::*pmNext, SRef *SRef::*pmPrev>
void UnlinkGuarded(SRef **ppFirst, SRef **ppLast, SRef *pref, SSignalGuard *pguardFwd,
                   SSignalGuard *pguardBwd)
{
    SRef *prefPrev = pref->*pmPrev;
    SRef *prefNext = pref->*pmNext;
    SRef **ppLinkFwd = prefPrev ? &(prefPrev->*pmNext) : ppFirst;
    SRef **ppLinkBwd = prefNext ? &(prefNext->*pmPrev) : ppLast;
    for (SSignalGuard *pguard = pguardFwd; pguard; pguard = pguard->pNext) {
        if (pguard->ppCursor == &(pref->*pmNext))
            pguard->ppCursor = ppLinkFwd;
    }
    for (SSignalGuard *pguard = pguardBwd; pguard; pguard = pguard->pNext) {
        if (pguard->ppCursor == &(pref->*pmPrev))
            pguard->ppCursor = ppLinkBwd;
    }
    *ppLinkFwd = prefNext;
    *ppLinkBwd = prefPrev;
    pref->*pmNext = nullptr;
    pref->*pmPrev = nullptr;
}

} // namespace

CSignalHub::CSignalHub()
    : m_slotheapRef(MEMK_SlotHeap, kcRefInitial, kcRefGrow, CSlotHeap::s_cBlockUnbounded,
                    "CSignalListener::SRef", 0, kcbRefAlign, sizeof(CSignalListener::SRef)),
      m_asiglist{}
{
}

void CSignalHub::UnlinkFromSignal(SRef *pref)
{
    SSignalList &siglist = m_asiglist[pref->signalNumber];
    UnlinkGuarded<&SRef::nextInSignal, &SRef::prevInSignal>(&siglist.first, &siglist.last, pref,
                                                            m_pguardSignalFwd, m_pguardSignalBwd);
}

void CSignalHub::UnlinkFromListener(SRef *pref, bool fGuards)
{
    CSignalListener *plistener = pref->listener;
    UnlinkGuarded<&SRef::nextInListener, &SRef::prevInListener>(&plistener->first, &plistener->last, pref,
                                                                fGuards ? m_pguardListenerFwd : nullptr,
                                                                fGuards ? m_pguardListenerBwd : nullptr);
}

void FireSignal(CSignalHub *phub, int32_t signalNumber, CSignalArgs *pargs)
{
    if (signalNumber < 0 || signalNumber >= kcSignal) {
        qv::LogChannel("Script", "FireSignal: signal %d out of range\n", signalNumber);
        return;
    }
    PGameTelemetry()->OnSignal(signalNumber, pargs);

    CSignalHub::SSignalList &siglist = phub->m_asiglist[signalNumber];
    // The end guard marks the last record subscribed before the dispatch: records appended
    // meanwhile lie past it and wait for the next firing.
    SSignalGuard guardEnd{siglist.last ? &siglist.last->nextInSignal : &siglist.first, nullptr};
    SSignalGuard guardWalk{nullptr, nullptr};
    CSignalHub::PushGuard(&phub->m_pguardSignalFwd, &guardEnd);
    CSignalHub::PushGuard(&phub->m_pguardSignalFwd, &guardWalk);

    SRef *pref = siglist.first;
    while (pref && pref != *guardEnd.ppCursor) {
        guardWalk.ppCursor = &pref->nextInSignal;
        pref->listener->OnSignal(signalNumber, pargs);
        pref = *guardWalk.ppCursor;
    }
    phub->m_pguardSignalFwd = guardEnd.pNext;
}

void FireSignalNoArgs(CSignalHub *phub, int32_t signalNumber)
{
    CSignalArgs args;
    FireSignal(phub, signalNumber, &args);
    args.Release();
}

CSignalHub g_signalhub QM_INIT_EARLY;
