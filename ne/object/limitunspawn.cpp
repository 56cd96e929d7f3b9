#include "ne/object/limitunspawn.h"

#include "ne/camera/view.h"
#include "ne/character/step.h"
#include "ne/core/ary.h"
#include "ne/core/frameclock.h"
#include "ne/object/lo.h"
#include "ne/object/so.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicecallback.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kclkGame = 0;
constexpr int32_t kcidHorse = 16;
constexpr int32_t kevidAddToDeferUnspawn = 149;
constexpr int32_t kevidRemoveFromDeferUnspawn = 150;

// A listed object or group: weak, so one that dies meanwhile reads null and its entry drops.
// Entries are allocated one by one: the weak reference is registered by its address.
struct SDeferredEntry
{
    SDeferredEntry(const SDeferredEntry &) = delete;
    SDeferredEntry &operator=(const SDeferredEntry &) = delete;
    SDeferredEntry(CLo *plo, int32_t tick, float dist) : tickExpiry(tick), distMin(dist)
    {
        TakeObjectRef(&pbasic, plo);
    }
    ~SDeferredEntry() { DropObjectRef(&pbasic); }
    CLo *PLo() const { return static_cast<CLo *>(pbasic); }

    CBasic *pbasic = nullptr;
    int32_t tickExpiry;
    float distMin;
};

CAry<SDeferredEntry *> &DeferredObjects()
{
    static CAry<SDeferredEntry *> s_apentry(MEMK_Object);
    return s_apentry;
}

CAry<SDeferredEntry *> &DeferredGroups()
{
    static CAry<SDeferredEntry *> s_apentry(MEMK_Object);
    return s_apentry;
}

int IndexOf(const CAry<SDeferredEntry *> &apentry, const CLo *plo)
{
    for (int i = 0; i < apentry.C(); ++i) {
        if (apentry[i]->pbasic == plo)
            return i;
    }
    return -1;
}

void DropAt(CAry<SDeferredEntry *> &apentry, int i)
{
    delete apentry[i];
    apentry.RemoveAt(i);
}

int32_t TickNow()
{
    return g_frameclock.m_aclk[kclkGame].m_tick;
}

// now + delay x 1440, rounded to the nearest tick and kept inside 32 bits.
int32_t TickExpiry(float secDelay)
{
    const double tick = double(TickNow()) + double(secDelay) * 1440.0 + 0.5;
    return int32_t(std::clamp(tick, double(INT32_MIN), double(INT32_MAX)));
}

// A group goes with every object of the spawn set its first object belongs to; an object
// outside any set goes alone.
void InvalidateGroup(CLo *plo)
{
    if (CSpawnSet *pset = PSpawnSetOfOwner(plo->m_pspawnOwner))
        CSpawnSet::DestroyObjects(pset);
    else
        CLo::Destroy(plo);
}

void AddEntry(CAry<SDeferredEntry *> &apentry, CLo *plo, float distMin, float secDelay)
{
    if (!plo || IndexOf(apentry, plo) >= 0)
        return;
    apentry.Append(new SDeferredEntry(plo, TickExpiry(secDelay), distMin));
    PRunSpliceCallback(plo, kevidAddToDeferUnspawn);
}

} // namespace

void CLimitUnspawnManager::EnforceLimits()
{
    // No object can be added to a category yet, so no cap is exceeded.
}

void CLimitUnspawnManager::AddToDeferUnspawn(CLo *plo, float distMin, float secDelay)
{
    AddEntry(DeferredObjects(), plo, distMin, secDelay);
}

void CLimitUnspawnManager::AddToDeferUnspawn(CLo *plo)
{
    AddToDeferUnspawn(plo, g_defaultUnspawnDistance, g_defaultUnspawnDelay);
}

void CLimitUnspawnManager::AddGroupToDeferUnspawn(CLo *plo, float distMin, float secDelay)
{
    AddEntry(DeferredGroups(), plo, distMin, secDelay);
}

bool CLimitUnspawnManager::RemoveGroupFromDefer(const CLo *plo)
{
    CAry<SDeferredEntry *> &apentry = DeferredGroups();
    const int i = IndexOf(apentry, plo);
    if (i < 0)
        return false;
    CLo *ploFirst = apentry[i]->PLo();
    DropAt(apentry, i);
    if (ploFirst && FClassIdIsA(ploFirst->ClassId(), kcidXo))
        PRunSpliceCallback(ploFirst, kevidRemoveFromDeferUnspawn);
    return true;
}

bool CLimitUnspawnManager::FIsDeferred(const CLo *plo)
{
    return plo && IndexOf(DeferredGroups(), plo) >= 0;
}

bool CLimitUnspawnManager::FIsDeferredObject(const CLo *plo)
{
    return plo && IndexOf(DeferredObjects(), plo) >= 0;
}

int CLimitUnspawnManager::CDeferredObjects()
{
    return DeferredObjects().C();
}

bool CLimitUnspawnManager::FCanUnspawn(CLo *plo, float distMin, const CView *pview, int32_t tickStamp)
{
    (void)tickStamp; // the crowded-character rule reads it once characters report presence
    if (plo->FRemoved())
        return true;
    // A horse that carries a rider stays with its rider.
    if (plo->ClassId() == kcidHorse && static_cast<const CStep *>(plo)->PRider())
        return false;
    const CXo *pxo = FClassIdIsA(plo->ClassId(), kcidXo) ? static_cast<const CXo *>(plo) : nullptr;
    if (!pxo || !pview)
        return true;
    SXform mat;
    const SVec4 pos = pxo->GetMatWorldCached(mat).row[3]; // a solving object's solved matrix
    const SVec4 d = pos - pview->GetPos();
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < distMin)
        return false;
    // Within the frustum widened by the distance it counts as seen: no occlusion grid hides
    // it yet.
    return !pview->FSphereInFrustum(pos, distMin, CView::PLANESK_All);
}

void CLimitUnspawnManager::UpdateDeferred()
{
    const CView *pview = g_worldmgr.PCurrentView();
    if (!pview)
        return;
    const int32_t tickNow = TickNow();
    CAry<SDeferredEntry *> &apgroup = DeferredGroups();
    for (int i = apgroup.C() - 1; i >= 0; --i) {
        if (i >= apgroup.C())
            continue; // an unspawn took later entries with it
        SDeferredEntry *pentry = apgroup[i];
        CLo *plo = pentry->PLo();
        if (!plo) {
            DropAt(apgroup, i);
            continue;
        }
        const bool fGo = !FClassIdIsA(plo->ClassId(), kcidXoSolve) ||
                         (plo->FIsLocallyOwned() && tickNow >= pentry->tickExpiry &&
                          FCanUnspawn(plo, pentry->distMin, pview, pentry->tickExpiry));
        if (!fGo)
            continue;
        DropAt(apgroup, i);
        InvalidateGroup(plo);
    }
    CAry<SDeferredEntry *> &apobj = DeferredObjects();
    for (int i = apobj.C() - 1; i >= 0; --i) {
        if (i >= apobj.C())
            continue;
        SDeferredEntry *pentry = apobj[i];
        CLo *plo = pentry->PLo();
        if (!plo) {
            DropAt(apobj, i);
            continue;
        }
        if (tickNow < pentry->tickExpiry || !FCanUnspawn(plo, pentry->distMin, pview, pentry->tickExpiry))
            continue;
        DropAt(apobj, i);
        CLo::Destroy(plo);
    }
}

void CLimitUnspawnManager::FlushDeferred()
{
    CAry<SDeferredEntry *> &apgroup = DeferredGroups();
    for (int i = apgroup.C() - 1; i >= 0; --i) {
        if (i >= apgroup.C())
            continue;
        CLo *plo = apgroup[i]->PLo();
        if (plo && !plo->FIsLocallyOwned())
            continue;
        DropAt(apgroup, i);
        if (plo)
            InvalidateGroup(plo);
    }
    // The list is emptied first: a destroy that reaches the manager finds it empty, and the
    // entries of objects that die with an earlier one read null.
    CAry<SDeferredEntry *> apobj(MEMK_Object);
    apobj.Swap(DeferredObjects());
    for (SDeferredEntry *pentry : apobj) {
        if (CLo *plo = pentry->PLo())
            CLo::Destroy(plo);
        delete pentry;
    }
}

void CLimitUnspawnManager::ClearDeferred()
{
    for (CAry<SDeferredEntry *> *papentry : {&DeferredObjects(), &DeferredGroups()}) {
        for (SDeferredEntry *pentry : *papentry)
            delete pentry;
        papentry->Free();
    }
}
