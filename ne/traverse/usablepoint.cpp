#include "ne/traverse/usablepoint.h"

#include "ne/core/ptrset.h"
#include "ne/core/scratchary.h"

namespace {

// The registered usable points, oldest first.
STraversalUsable *s_pusableFirst = nullptr;
STraversalUsable *s_pusableLast = nullptr;

bool FInBox(const SVec4 &pos, const SVec4 &posMin, const SVec4 &posMax)
{
    return pos.x >= posMin.x && pos.x <= posMax.x && pos.y >= posMin.y && pos.y <= posMax.y && pos.z >= posMin.z &&
           pos.z <= posMax.z;
}

} // namespace

STraversalUsable::STraversalUsable() = default;

STraversalUsable::~STraversalUsable()
{
    Unregister();
    SetOwner(nullptr);
}

void STraversalUsable::Register()
{
    if (fRegistered)
        return;
    pPrev = s_pusableLast;
    pNext = nullptr;
    (s_pusableLast ? s_pusableLast->pNext : s_pusableFirst) = this;
    s_pusableLast = this;
    fRegistered = true;
}

void STraversalUsable::Unregister()
{
    if (!fRegistered)
        return;
    (pPrev ? pPrev->pNext : s_pusableFirst) = pNext;
    (pNext ? pNext->pPrev : s_pusableLast) = pPrev;
    pNext = pPrev = nullptr;
    fRegistered = false;
}

void STraversalUsable::SetOwner(CBasic *pbasic)
{
    SetTrackedRef(&pbasicOwner, pbasic);
}

void SParkourQuery::CandidatesCollect(const SVec4 &posMin, const SVec4 &posMax, CScratchAry<SParkourCandidate> *pary)
{
    // The links are registered where they finally lie, so the array is sized before any is made.
    int c = pary->C();
    for (const STraversalUsable *pusable = s_pusableFirst; pusable; pusable = pusable->pNext)
        c += FInBox(pusable->pos, posMin, posMax) ? 1 : 0;
    pary->Reserve(c);
    for (const STraversalUsable *pusable = s_pusableFirst; pusable && pary->C() < c; pusable = pusable->pNext) {
        if (!FInBox(pusable->pos, posMin, posMax))
            continue;
        SParkourCandidate *pcand = pary->PAppend();
        if (!pcand)
            return;
        *pcand = SParkourCandidate{nullptr, pusable, {0, 0}};
        SetTrackedRef(&pcand->pbasicOwner, pusable->pbasicOwner);
    }
}

void ReleaseScratchLinkArray(CScratchAry<SParkourCandidate> *pary)
{
    for (SParkourCandidate &cand : *pary)
        SetTrackedRef(&cand.pbasicOwner, nullptr);
    pary->Free();
}

SVec4 TraversalKindOffsetGet(uint32_t grfKind)
{
    switch (grfKind) {
    case 0x10:
    case 0x40:
    case 0x1000:
        return SVec4{55.5f, 0.0f, 150.0f, 0.0f};
    case 0x20:
        return SVec4{55.5f, 0.0f, 0.0f, 0.0f};
    case 0x80:
        return SVec4{57.155f, 0.0f, 64.872f, 0.0f};
    case 0x800:
        return SVec4{50.0f, 0.0f, 180.0f, 0.0f};
    case 0x2000:
    case 0x8000:
    case 0x10000:
        return SVec4{0.0f, 0.0f, 227.55f, 0.0f};
    case 0x80000:
        return SVec4{27.75f, 0.0f, 155.4f, 0.0f};
    case 0x200000:
        return SVec4{55.5f, 0.0f, 99.9f, 0.0f};
    default:
        return SVec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}
