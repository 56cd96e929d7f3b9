#include "ne/script/signalhub.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/staticorder.h"
#include "ne/script/signalargs.h"

namespace {

constexpr int kcRefInitial = 512;
constexpr int kcRefGrow = 128;
constexpr uint64_t kcbRefAlign = 8;

} // namespace

CSignalHub::CSignalHub()
    : m_slotheapRef(MEMK_SlotHeap, kcRefInitial, kcRefGrow, CSlotHeap::s_cBlockUnbounded,
                    "CSignalListener::SRef", 0, kcbRefAlign, sizeof(CSignalListener::SRef)),
      m_asiglist{}
{
}

void CSignalHub::UnlinkFromSignal(CSignalListener::SRef *pref)
{
    SSignalList &siglist = m_asiglist[pref->signalNumber];
    CSignalListener::SRef **ppLinkPrev =
        pref->prevInSignal ? &pref->prevInSignal->nextInSignal : &siglist.first;
    for (SSignalGuard *pguard = m_pguardSignalFwd; pguard; pguard = pguard->pNext) {
        if (pguard->ppCursor == &pref->nextInSignal)
            pguard->ppCursor = ppLinkPrev;
    }
    *ppLinkPrev = pref->nextInSignal;
    if (pref->nextInSignal)
        pref->nextInSignal->prevInSignal = pref->prevInSignal;
    else
        siglist.last = pref->prevInSignal;
    pref->nextInSignal = nullptr;
    pref->prevInSignal = nullptr;
}

void FireSignal(CSignalHub *phub, int32_t signalNumber, CSignalArgs *pargs)
{
    if (signalNumber < 0 || signalNumber >= kcSignal) {
        qv::LogChannel("Script", "FireSignal: signal %d out of range\n", signalNumber);
        return;
    }
    CSignalHub::SSignalList &siglist = phub->m_asiglist[signalNumber];
    // The end guard marks the last record subscribed before the dispatch: records appended
    // meanwhile lie past it and wait for the next firing.
    SSignalGuard guardEnd{siglist.last ? &siglist.last->nextInSignal : &siglist.first,
                          phub->m_pguardSignalFwd};
    SSignalGuard guardWalk{nullptr, &guardEnd};
    phub->m_pguardSignalFwd = &guardWalk;

    CSignalListener::SRef *pref = siglist.first;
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
    args.Clear();
}

CSignalHub g_signalhub QM_INIT_EARLY;
