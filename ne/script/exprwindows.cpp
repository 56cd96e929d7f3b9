// Animation-window conditions on one character: every window is attributed to the part of the
// gadget manager that produces it, and a condition holds only when it holds for each owner
// that serves the window classes it asked about.

#include "ne/anim/animset.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/core/scratchary.h"
#include "ne/gadget/gadget.h"
#include "ne/gadget/gadgetmgr.h"
#include "ne/script/exprdialect1.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kclassLayer0 = 0; // windows of the layer being evaluated
constexpr int32_t kclassBound = 1;  // windows of the gadget the context was bound through
constexpr int32_t kclassLayer2 = 2;
constexpr int32_t kclassAll = 3; // windows every owner sees
constexpr int32_t kgrfClassLayers = 1 << kclassLayer0 | 1 << kclassLayer2;
constexpr int32_t kcIntervalReserve = 16;

constexpr int32_t keventOpen = 0;
constexpr int32_t keventClose = 1;

struct SWindowEvent
{
    int32_t tick;
    int32_t kind; // keventOpen, keventClose
    uint64_t id;
    SAnimWindowOwner owner;
};

int32_t TickGameNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

} // namespace

void CExprDialect1Ctx::SetSubjectObject(CStep *pstep)
{
    m_pstepSubject = pstep;
    m_pgadgetmgr = pstep ? pstep->m_pgadgetmgr : nullptr;
    m_pgadgetCurrent = m_pgadgetmgr ? m_pgadgetmgr->m_pgadgetCurrent : nullptr;
    GatherSubjectFacts(pstep, &m_factsSubject);
}

void CExprDialect1Ctx::SetSubject(CStep *pstep)
{
    SetSubjectObject(pstep);
    GatherOwnedAnimWindows();
}

void CExprDialect1Ctx::SetSubjectFromHandle(CGadget *pgadget)
{
    m_pgadgetBound = pgadget;
    SetSubject(pgadget ? pgadget->POwnerStep() : nullptr);
}

void CExprDialect1Ctx::GatherOwnedAnimWindows()
{
    m_listSubject.c = 0;
    if (!m_pstepSubject)
        return;
    std::vector<SAnimWindow> awindow;
    m_pstepSubject->SetModelParamBlock(&awindow);
    for (const SAnimWindow &window : awindow) {
        if (m_listSubject.c == kcExprWindowMax)
            break;
        SAnimWindowOwner owner = {0};
        if (window.pclip)
            owner = FOwnerOfClip(window.pclip);
        else if (window.iWindow != -1)
            owner = FOwnerOfWindowIndex(window.iWindow);
        AppendWindow(window.wink, window.id, owner);
    }
}

SAnimWindowOwner CExprDialect1Ctx::FOwnerOfClip(const SAnimClip *pclip) const
{
    if (!m_pgadgetmgr)
        return {0};
    for (const SGadgetAnimSlot &slot : m_pgadgetmgr->m_aslot) {
        if (slot.pclip != pclip)
            continue;
        if (slot.kind == kanimslotOwn)
            return SAnimWindowOwner::Make(m_pgadgetmgr, SAnimWindowOwner::kkindManager);
        if (slot.kind == kanimslotDriven1 || slot.kind == kanimslotDriven2)
            return SAnimWindowOwner::Make(slot.pobjDriver, SAnimWindowOwner::kkindGadget);
        return {0};
    }
    if (m_pgadgetCurrent && m_pgadgetCurrent->FPlaysClip(pclip))
        return SAnimWindowOwner::Make(m_pgadgetCurrent, SAnimWindowOwner::kkindCurrent);
    return {0};
}

SAnimWindowOwner CExprDialect1Ctx::FOwnerOfWindowIndex(int32_t iWindow) const
{
    if (!m_pgadgetmgr)
        return {0};
    for (const CGadget *pgadget : m_pgadgetmgr->m_apgadget) {
        if (pgadget->FOwnsWindowIndex(iWindow))
            return SAnimWindowOwner::Make(pgadget, SAnimWindowOwner::kkindGadget);
    }
    if (m_pgadgetCurrent && m_pgadgetCurrent->FOwnsWindowIndex(iWindow))
        return SAnimWindowOwner::Make(m_pgadgetCurrent, SAnimWindowOwner::kkindCurrent);
    const std::vector<int32_t> &aiOwn = m_pgadgetmgr->m_aiWindow;
    if (std::find(aiOwn.begin(), aiOwn.end(), iWindow) != aiOwn.end())
        return SAnimWindowOwner::Make(m_pgadgetmgr, SAnimWindowOwner::kkindManager);
    for (const SGadgetTimedEntry &entry : m_pgadgetmgr->m_atimed) {
        if (std::find(entry.aiWindow.begin(), entry.aiWindow.end(), iWindow) != entry.aiWindow.end())
            return SAnimWindowOwner::Timed(entry.id);
    }
    return {0};
}

bool CExprDialect1Ctx::FInAnimWindowByOwner(int32_t wink, uint64_t id)
{
    const int32_t cls = ClassifyVarkByName(wink, id);
    if (cls >= 0 && cls < 32)
        m_grfClassQueried |= 1 << cls;
    const SAnimWindowOwner ownerBound = SAnimWindowOwner::Make(m_pgadgetBound, SAnimWindowOwner::kkindGadget);
    for (int32_t i = 0; i < m_listSubject.c; ++i) {
        const SExprWindow &window = m_listSubject.awindow[i];
        if (window.wink != wink || (id != ~0ull && window.id != id))
            continue;
        const SAnimWindowOwner owner = m_listSubject.aowner[i];
        switch (cls) {
        case kclassLayer0:
        case kclassLayer2:
            if (owner == m_ownerCurrent)
                return true;
            break;
        case kclassBound:
            if (owner == ownerBound)
                return true;
            break;
        case kclassAll:
            return true;
        default:
            return false;
        }
    }
    return false;
}

bool CExprDialect1Ctx::FRunFor(SAnimWindowOwner owner, const uint8_t *pb, int32_t cb)
{
    m_ownerCurrent = owner;
    return FRunProgram(this, pb, cb, 0);
}

bool CExprDialect1Ctx::Evaluate(const uint8_t *pb, int32_t cb)
{
    SAnimWindowOwner ownerFirst;
    if (m_pgadgetBound)
        ownerFirst = SAnimWindowOwner::Make(m_pgadgetBound, SAnimWindowOwner::kkindGadget);
    else if (m_pgadgetCurrent)
        ownerFirst = SAnimWindowOwner::Make(m_pgadgetCurrent, SAnimWindowOwner::kkindCurrent);
    else
        return false;
    if (cb == 0)
        return true;
    m_grfClassQueried = 0;
    if (!FRunFor(ownerFirst, pb, cb))
        return false;
    const int32_t grfClass = m_grfClassQueried & kgrfClassLayers;
    if (grfClass == kgrfClassLayers)
        return false;
    if (grfClass == 0 || !m_pgadgetmgr)
        return true;
    for (const CGadget *pgadget : m_pgadgetmgr->m_apgadget) {
        const SAnimWindowOwner owner = SAnimWindowOwner::Make(pgadget, SAnimWindowOwner::kkindGadget);
        if (((pgadget->m_agrfWindowClass[0] | pgadget->m_agrfWindowClass[1]) & uint32_t(grfClass)) == 0 ||
            owner == ownerFirst)
            continue;
        if (!FRunFor(owner, pb, cb))
            return false;
    }
    if (m_pgadgetmgr->m_fCurrentAbility &&
        !FRunFor(SAnimWindowOwner::Make(m_pgadgetmgr, SAnimWindowOwner::kkindManager), pb, cb))
        return false;
    if (m_pgadgetCurrent && m_pgadgetCurrent->FServesWindowClass(uint32_t(grfClass))) {
        const SAnimWindowOwner owner =
            SAnimWindowOwner::Make(m_pgadgetCurrent, SAnimWindowOwner::kkindCurrent);
        if (!(owner == ownerFirst) && !FRunFor(owner, pb, cb))
            return false;
    }
    const int32_t tickNow = TickGameNow();
    for (const SGadgetTimedEntry &entry : m_pgadgetmgr->m_atimed) {
        if ((entry.grfClass & grfClass) != 0 && entry.tick > tickNow &&
            !FRunFor(SAnimWindowOwner::Timed(entry.id), pb, cb))
            return false;
    }
    return true;
}

bool CExprDialect1Ctx::FInAnimWindowAllOwners(int32_t wink, uint64_t id)
{
    const int32_t cls = ClassifyVarkByName(wink, id);
    switch (cls) {
    case kclassBound:
        return m_pgadgetBound && FInAnimWindowByOwner(wink, id);
    case kclassAll:
        return FInAnimWindowByOwner(wink, id);
    case kclassLayer0:
    case kclassLayer2:
        break;
    default:
        return false;
    }
    if (!m_pgadgetmgr)
        return true;
    const uint32_t grfClass = 1u << cls;
    auto testFor = [&](SAnimWindowOwner owner) {
        m_ownerCurrent = owner;
        return FInAnimWindowByOwner(wink, id);
    };
    for (const CGadget *pgadget : m_pgadgetmgr->m_apgadget) {
        if (pgadget == m_pgadgetBound ||
            ((pgadget->m_agrfWindowClass[0] | pgadget->m_agrfWindowClass[1]) & grfClass) == 0)
            continue;
        if (!testFor(SAnimWindowOwner::Make(pgadget, SAnimWindowOwner::kkindGadget)))
            return false;
    }
    if (m_pgadgetmgr->m_fCurrentAbility &&
        !testFor(SAnimWindowOwner::Make(m_pgadgetmgr, SAnimWindowOwner::kkindManager)))
        return false;
    if (m_pgadgetCurrent && m_pgadgetCurrent->FServesWindowClass(grfClass) &&
        !testFor(SAnimWindowOwner::Make(m_pgadgetCurrent, SAnimWindowOwner::kkindCurrent)))
        return false;
    for (const SGadgetTimedEntry &entry : m_pgadgetmgr->m_atimed) {
        if ((uint32_t(entry.grfClass) & grfClass) != 0 && !testFor(SAnimWindowOwner::Timed(entry.id)))
            return false;
    }
    return true;
}

void CExprDialect1Ctx::AppendWindow(int32_t wink, uint64_t id, SAnimWindowOwner owner)
{
    SExprWindowList &list = m_listSubject;
    if (list.c == list.cMax) {
        // Only a prediction gets here (binding stops at 64): the list moves to the scratch
        // stack of the prediction's frame, twice as large.
        const int32_t cMaxNew = list.cMax * 2;
        auto *awindow = static_cast<SExprWindow *>(PvScratchAlloc(uint64_t(cMaxNew) * sizeof(SExprWindow)));
        auto *aowner =
            static_cast<SAnimWindowOwner *>(PvScratchAlloc(uint64_t(cMaxNew) * sizeof(SAnimWindowOwner)));
        std::memcpy(awindow, list.awindow, uint64_t(list.c) * sizeof(SExprWindow));
        std::memcpy(aowner, list.aowner, uint64_t(list.c) * sizeof(SAnimWindowOwner));
        list.awindow = awindow;
        list.aowner = aowner;
        list.cMax = cMaxNew;
    }
    list.awindow[list.c] = {wink, id};
    list.aowner[list.c] = owner;
    ++list.c;
}

void CExprDialect1Ctx::RemoveWindow(int32_t wink, uint64_t id, SAnimWindowOwner owner)
{
    SExprWindowList &list = m_listSubject;
    for (int32_t i = 0; i < list.c; ++i) {
        if (list.awindow[i].wink == wink && list.awindow[i].id == id && list.aowner[i] == owner) {
            --list.c;
            list.awindow[i] = list.awindow[list.c];
            list.aowner[i] = list.aowner[list.c];
            return;
        }
    }
}

void CExprDialect1Ctx::PredictAnimWindowIntervals(int32_t wink, uint64_t id, const CBasic *pobjExcluded,
                                                  const SExtraAnimWindow *aextra, int32_t cextra,
                                                  CAry<SWindowInterval> *paryInterval)
{
    paryInterval->Reserve(kcIntervalReserve);
    CAllocStackFrame frame;
    const int32_t tickNow = TickGameNow();
    SAnimWindowOwner ownerExcluded = {0};
    if (m_pgadgetmgr && pobjExcluded && m_pgadgetmgr->PHeldObject() == pobjExcluded)
        ownerExcluded = SAnimWindowOwner::Make(m_pgadgetmgr, SAnimWindowOwner::kkindManager);
    auto fExcluded = [ownerExcluded](SAnimWindowOwner owner) {
        return !owner.FNone() && owner == ownerExcluded;
    };

    CScratchAry<SWindowEvent> aevent;
    auto addEvents = [&aevent](uint64_t idWindow, int32_t tickStart, int32_t tickEnd,
                               SAnimWindowOwner owner) {
        aevent.Append({tickStart, keventOpen, idWindow, owner});
        aevent.Append({tickEnd, keventClose, idWindow, owner});
    };
    for (int32_t i = 0; i < cextra; ++i) {
        const SExtraAnimWindow &extra = aextra[i];
        if (extra.tickEnd == TICK_NEVER || extra.tickEnd >= tickNow)
            addEvents(extra.id, extra.tickStart, extra.tickEnd, extra.owner);
    }
    const CAnimSet *panimset = m_pstepSubject ? m_pstepSubject->m_pAnimSet : nullptr;
    if (panimset) {
        std::vector<SAnimLayerWindow> awindow;
        for (const SAnimLayer &layer : panimset->m_alayer) {
            if ((layer.grfWink & BitOfWink(wink)) == 0)
                continue;
            const SAnimWindowOwner owner = FOwnerOfClip(layer.pclip);
            if (fExcluded(owner))
                continue;
            awindow.clear();
            CAnimSet::PredictLayerWindows(layer, wink, id, &awindow);
            for (const SAnimLayerWindow &window : awindow)
                addEvents(window.id, window.tickStart, window.tickEnd, owner);
        }
        for (const SAnimScheduledWindow &window : panimset->m_awindowScheduled) {
            if (window.wink != wink || (id != ~0ull && window.id != id))
                continue;
            const SAnimWindowOwner owner = FOwnerOfWindowIndex(window.iWindow);
            if (fExcluded(owner) || (window.tickEnd != TICK_NEVER && window.tickEnd < tickNow))
                continue;
            addEvents(window.id, window.tickStart, window.tickEnd, owner);
        }
    }
    for (SWindowEvent &event : aevent) {
        if (event.kind == keventOpen && event.tick < tickNow)
            event.tick = tickNow;
        else if (event.kind == keventClose && event.tick == TICK_NEVER)
            event.tick = INT_MAX;
    }
    std::sort(aevent.begin(), aevent.end(), [](const SWindowEvent &a, const SWindowEvent &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.kind < b.kind;
    });

    bool fState = false;
    int32_t tickStart = TICK_NEVER;
    uint64_t idInterval = ~0ull;
    SAnimWindowOwner ownerInterval = {0};
    for (int32_t iGroup = 0; iGroup < aevent.C();) {
        const int32_t tick = aevent[iGroup].tick;
        const SWindowEvent *peventFirstOpen = nullptr;
        int32_t iEnd = iGroup;
        for (; iEnd < aevent.C() && aevent[iEnd].tick == tick; ++iEnd) {
            const SWindowEvent &event = aevent[iEnd];
            if (event.kind == keventOpen) {
                AppendWindow(wink, event.id, event.owner);
                if (!peventFirstOpen)
                    peventFirstOpen = &event;
            } else {
                RemoveWindow(wink, event.id, event.owner);
            }
        }
        iGroup = iEnd;
        const bool fNow = FInAnimWindowAllOwners(wink, id);
        if (fNow == fState)
            continue;
        if (fState && tick > tickNow)
            paryInterval->Append({idInterval, tickStart, tick, ownerInterval});
        fState = fNow;
        tickStart = tick;
        idInterval = fNow && peventFirstOpen ? peventFirstOpen->id : ~0ull;
        ownerInterval = fNow && peventFirstOpen ? peventFirstOpen->owner : SAnimWindowOwner{0};
    }
    // The scratch copies of the window list go with the frame.
    m_listSubject = {m_awindowSubject, m_aownerSubject, 0, kcExprWindowMax};
}
