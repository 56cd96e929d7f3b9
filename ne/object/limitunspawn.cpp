#include "ne/object/limitunspawn.h"

#include "ne/aijob/aijob.h"
#include "ne/camera/view.h"
#include "ne/character/step.h"
#include "ne/cine/polycutplayer.h"
#include "ne/core/ary.h"
#include "ne/core/frameclock.h"
#include "ne/core/listcursor.h"
#include "ne/core/ptrset.h"
#include "ne/core/slotheap.h"
#include "ne/gadget/gadgetmgr.h"
#include "ne/math/bounds.h"
#include "ne/object/lo.h"
#include "ne/object/slotheaps.h"
#include "ne/object/so.h"
#include "ne/reflect/classrec.h"
#include "ne/render/modelinstancelist.h"
#include "ne/script/splicecallback.h"
#include "ne/ui/ui.h"
#include "ne/ui/uikinds.h"
#include "ne/world/gamemode.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr int32_t kclkGame = 0;
constexpr int32_t kcidHorse = 16;
constexpr int32_t kcidSoModelLast = 146; // the solid objects that may carry a model
constexpr int32_t kcCrowd = 35;          // more living characters than this make a crowd
constexpr float kdtCrowdLinger = 3.0f;   // seconds a crowded character lingers past its stamp
constexpr float kdistOccluderBox = 50.0f;
constexpr int32_t kpolycutstateBlocksGroups = 3;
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

namespace {

// A tracked object of a category, oldest at the head. It watches its object: when the object
// dies the entry leaves its list and goes back to the heap.
struct SCategoryEntry final : IPtrSetWatcher
{
    void OnTargetGone(void *) override;

    CLo *plo = nullptr;
    void *pvRegistration = nullptr; // the tagged address under which it sits in the object's set
    int32_t category = 0;
    SCategoryEntry *pNext = nullptr;
    SCategoryEntry *pPrev = nullptr;
};
static_assert(sizeof(SCategoryEntry) == 48);

struct SCategory
{
    SCategoryEntry *pFirst = nullptr;
    SCategoryEntry *pLast = nullptr;
    int32_t c = 0;
};

// {normal, co-op} caps by category.
constexpr int32_t kacCap[CLimitUnspawnManager::kcCategory][2] = {{100, 50}, {16, 16}, {32, 32}, {32, 32}};

SCategory g_acategory[CLimitUnspawnManager::kcCategory];
CListCursorChain g_curchainCategory; // walks of the category lists

void UnlinkEntry(SCategoryEntry *pentry)
{
    SCategory &cat = g_acategory[pentry->category];
    SCategoryEntry *pPrev = pentry->pPrev, *pNext = pentry->pNext;
    SCategoryEntry **ppNextWordBefore = pPrev ? &pPrev->pNext : &cat.pFirst;
    SCategoryEntry **ppPrevWordAfter = pNext ? &pNext->pPrev : &cat.pLast;
    g_curchainCategory.OnUnlink(&pentry->pNext, ppNextWordBefore, &pentry->pPrev, ppPrevWordAfter);
    *ppNextWordBefore = pNext;
    *ppPrevWordAfter = pPrev;
    --cat.c;
}

void FreeEntry(SCategoryEntry *pentry)
{
    pentry->~SCategoryEntry();
    g_slotheapLimitUnspawnEntry.Free(pentry);
}

void SCategoryEntry::OnTargetGone(void *)
{
    plo->referrers.Remove(pvRegistration);
    UnlinkEntry(this);
    FreeEntry(this);
}

} // namespace

void CLimitUnspawnManager::AddToCategory(CLo *plo, int32_t category)
{
    if (!plo || category < 0 || category >= kcCategory)
        return;
    void *pv = g_slotheapLimitUnspawnEntry.PvAlloc();
    if (!pv)
        return;
    SCategoryEntry *pentry = new (pv) SCategoryEntry;
    pentry->plo = plo;
    pentry->category = category;
    pentry->pvRegistration = reinterpret_cast<void *>(
        reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(pentry)) | CPtrSet::kgrfWatcher);
    plo->referrers.Add(pentry->pvRegistration);
    SCategory &cat = g_acategory[category];
    pentry->pPrev = cat.pLast;
    (cat.pLast ? cat.pLast->pNext : cat.pFirst) = pentry;
    cat.pLast = pentry;
    ++cat.c;
}

int CLimitUnspawnManager::CInCategory(int32_t category)
{
    return category >= 0 && category < kcCategory ? g_acategory[category].c : 0;
}

void CLimitUnspawnManager::EnforceLimits()
{
    const int iColumn = FIsSagewindMode() ? 1 : 0;
    for (int category = 0; category < kcCategory; ++category) {
        SCategory &cat = g_acategory[category];
        const int32_t cCap = kacCap[category][iColumn];
        if (cat.c <= cCap)
            continue;
        // Destroying an object can take others of the list with it: the walk's cursor moves
        // off every entry that leaves.
        SListCursor cur;
        g_curchainCategory.Push(&cur, &cat.pFirst, false);
        while (cat.c > cCap) {
            SCategoryEntry *pentry = PCursorNext<SCategoryEntry>(cur);
            if (!pentry)
                break;
            cur.pvWord = &pentry->pNext;
            CLo *plo = pentry->plo;
            if (!plo->FIsLocallyOwned())
                continue;
            plo->referrers.Remove(pentry->pvRegistration);
            UnlinkEntry(pentry);
            FreeEntry(pentry);
            CLo::Destroy(plo);
        }
        g_curchainCategory.Pop(&cur);
    }
}

void CLimitUnspawnManager::ClearCategories()
{
    for (SCategory &cat : g_acategory) {
        while (SCategoryEntry *pentry = cat.pFirst) {
            pentry->plo->referrers.Remove(pentry->pvRegistration);
            UnlinkEntry(pentry);
            FreeEntry(pentry);
        }
    }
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

namespace {

float SecondsSinceTick(int32_t tick)
{
    constexpr double kSecPerTick = 1.0 / 1440.0;
    return float(double(TickNow()) * kSecPerTick - double(tick) * kSecPerTick);
}

// True when the box is in the frustum widened by the margin and the occlusion grid does not
// hide it.
bool FBoxSeen(const CView *pview, const SAabb &box, float margin)
{
    SVec4 apos[8];
    for (int i = 0; i < 8; ++i) {
        apos[i] = SVec4{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                        (i & 4) ? box.max.z : box.min.z, 1.0f};
    }
    return pview->FBoxInFrustum(apos, margin, CView::PLANESK_All) && Grid2DSampleBoxGlobal(box, g_xformIdentity);
}

} // namespace

bool CLimitUnspawnManager::FCanUnspawn(CLo *plo, float distMin, const CView *pview, int32_t tickStamp)
{
    const int32_t cid = plo->ClassId();
    if (plo->FRemoved())
        return true;
    if (cid >= kcidUi && cid <= kcidUiLast && !static_cast<const CUi *>(plo)->m_fKeepAlive)
        return true;
    // A horse that carries a rider stays with its rider.
    if (cid == kcidHorse && static_cast<const CStep *>(plo)->PRider())
        return false;
    const bool fCharacter = cid >= kcidStep && cid <= kcidStepLast;
    bool fForced = false;
    if (fCharacter) {
        const CStep *pstep = static_cast<const CStep *>(plo);
        if (pstep->m_presenceState == 2)
            return false;
        // In a crowd such a character goes a while after its stamp, seen or not.
        fForced = pstep->m_presenceState == 1 && CStep::CLiving() > kcCrowd &&
                  SecondsSinceTick(tickStamp) > kdtCrowdLinger;
    }
    const CXo *pxo = FClassIdIsA(cid, kcidXo) ? static_cast<const CXo *>(plo) : nullptr;
    if (!pxo || !pview)
        return true;
    SXform mat;
    const SVec4 pos = pxo->GetMatWorldCached(mat).row[3]; // a solving object's solved matrix
    if (!fForced) {
        const SVec4 d = pos - pview->GetPos();
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < distMin)
            return false;
    }
    if (cid >= kcidSo && cid <= kcidSoModelLast && static_cast<const CSo *>(plo)->m_pModelInstance) {
        if (fCharacter) {
            const CGadgetManager *pgadgetmgr = CStep::PGadgetManager(plo);
            if (pgadgetmgr && pgadgetmgr->FIsBusy())
                return false;
        }
        if (fForced)
            return true;
        SAabb box;
        static_cast<const CSo *>(plo)->m_physSet.GetBounds(box);
        if (!(box.min.x <= box.max.x))
            box = {pos, pos}; // no enabled shape: the object is where it stands
        return !FBoxSeen(pview, box, distMin);
    }
    if (fForced)
        return true;
    if (!pview->FSphereInFrustum(pos, distMin, CView::PLANESK_All))
        return true;
    const SVec4 vHalf = {kdistOccluderBox, kdistOccluderBox, kdistOccluderBox, 0.0f};
    const SAabb box = {pos - vHalf, pos + vHalf};
    return !Grid2DSampleBoxGlobal(box, g_xformIdentity);
}

void CLimitUnspawnManager::UpdateDeferred()
{
    const CView *pview = g_worldmgr.PCurrentView();
    if (!pview)
        return;
    const int32_t tickNow = TickNow();
    // An options menu holds every entry; a cinematic in its state 3 holds the groups too.
    const bool fBlocked = CShownOptionsMenus() != 0;
    const CPolycut *ppolycut = g_polycutplayer.m_ppolycutCurrent;
    const bool fGroupsBlocked = fBlocked || (ppolycut && ppolycut->m_state == kpolycutstateBlocksGroups);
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
                         (plo->FIsLocallyOwned() && tickNow >= pentry->tickExpiry && !fGroupsBlocked &&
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
        if (tickNow < pentry->tickExpiry || fBlocked || !FCanUnspawn(plo, pentry->distMin, pview, pentry->tickExpiry))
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

namespace {

constexpr float kdistJobFar = 14000.0f;   // beyond it a member never keeps its job awake
constexpr float kdistJobAside = 2250.0f;  // beyond it a member well out of sight lets its job sleep
constexpr float kdistJobNear = 2000.0f;   // within it a member wakes its job
constexpr float kdistFrustumAway = 400.0f;
constexpr float kdistFrustumNear = 250.0f;
constexpr float kradiusJobMember = 100.0f;

// Jobs are listed by their own activation and leave when they stop or die.
std::vector<CAiJob *> &ActiveJobs()
{
    static std::vector<CAiJob *> s_apjob;
    return s_apjob;
}

std::vector<CAiJob *> &SleepingJobs()
{
    static std::vector<CAiJob *> s_apjob;
    return s_apjob;
}

// Takes the job out, the last job filling its place; false when the list does not hold it.
bool FRemoveSwapLast(std::vector<CAiJob *> &apjob, CAiJob *pjob)
{
    for (size_t i = 0; i < apjob.size(); ++i) {
        if (apjob[i] == pjob) {
            apjob[i] = apjob.back();
            apjob.pop_back();
            return true;
        }
    }
    return false;
}

float DistanceTo(const SVec4 &a, const SVec4 &b)
{
    const SVec4 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

SVec4 MemberPos(const CStep *pstep)
{
    SXform mat;
    return pstep->GetMatWorldCached(mat).row[3];
}

// Riding, or carrying a rider, holds the whole job awake.
bool FMemberMayDoze(const CStep *pstep)
{
    return !pstep->FIsRiding() && !pstep->PRider();
}

bool FJobMaySleep(const CAiJob *pjob, const CView *pview, const SVec4 &posView)
{
    for (const CStep *pstep : pjob->m_apstepMember) {
        if (!pstep)
            continue;
        if (!FMemberMayDoze(pstep))
            return false;
        const SVec4 pos = MemberPos(pstep);
        const float dist = DistanceTo(pos, posView);
        if (dist > kdistJobFar)
            continue;
        if (dist >= kdistJobAside &&
            pview->DistanceToFrustum(pos, kradiusJobMember, CView::PLANESK_All).x >= kdistFrustumAway)
            continue;
        return false;
    }
    return true;
}

bool FJobMayWake(const CAiJob *pjob, const CView *pview, const SVec4 &posView)
{
    for (const CStep *pstep : pjob->m_apstepMember) {
        if (!pstep)
            continue;
        const SVec4 pos = MemberPos(pstep);
        const float dist = DistanceTo(pos, posView);
        if (dist > kdistJobFar)
            return false;
        if (dist > kdistJobNear &&
            pview->DistanceToFrustum(pos, kradiusJobMember, CView::PLANESK_All).x > kdistFrustumNear)
            return false;
    }
    return true;
}

} // namespace

void CLimitUnspawnManager::AddJob(CAiJob *pjob)
{
    std::vector<CAiJob *> &apjob = ActiveJobs();
    if (pjob && std::find(apjob.begin(), apjob.end(), pjob) == apjob.end())
        apjob.push_back(pjob);
}

void CLimitUnspawnManager::RemoveJob(CAiJob *pjob)
{
    if (!FRemoveSwapLast(ActiveJobs(), pjob))
        FRemoveSwapLast(SleepingJobs(), pjob);
}

int CLimitUnspawnManager::CActiveJobs()
{
    return int(ActiveJobs().size());
}

int CLimitUnspawnManager::CSleepingJobs()
{
    return int(SleepingJobs().size());
}

void CLimitUnspawnManager::UpdateJobSleep()
{
    const CView *pview = g_worldmgr.PCurrentView();
    if (!pview || CShownPauseMenus() != 0)
        return;
    const SVec4 posView = pview->GetPos();
    // Both scans decide first; the moves follow, so that neither scan sees a job twice.
    std::vector<CAiJob *> apjobSleep, apjobWake;
    for (CAiJob *pjob : ActiveJobs()) {
        if (FJobMaySleep(pjob, pview, posView))
            apjobSleep.push_back(pjob);
    }
    for (CAiJob *pjob : SleepingJobs()) {
        if (FJobMayWake(pjob, pview, posView))
            apjobWake.push_back(pjob);
    }
    for (CAiJob *pjob : apjobSleep) {
        pjob->Sleep();
        if (FRemoveSwapLast(ActiveJobs(), pjob))
            SleepingJobs().push_back(pjob);
    }
    for (CAiJob *pjob : apjobWake) {
        pjob->Wake();
        if (FRemoveSwapLast(SleepingJobs(), pjob))
            ActiveJobs().push_back(pjob);
    }
}
