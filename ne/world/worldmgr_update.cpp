#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/allocstack.h"
#include "ne/core/heap.h"
#include "ne/core/jobmgr.h"
#include "ne/core/scratchary.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <algorithm>

namespace {

constexpr int kcPhase = 6;
constexpr uint32_t kfPhasePhysics = 0x1;
constexpr int kiListPhaseFive = 4; // phase 5 serves list 4 again
constexpr int kcHoleCompact = 64;  // a list is compacted once it has more holes than this
constexpr int kcSweepMax = 1024;   // a phase gives up on updaters that never report done
constexpr int kiPhaseJobs = 4;     // fills the update's job batch
constexpr int kiPhaseWait = 5;     // waits for it
constexpr uint32_t kgrfPassFirst = 1;
constexpr uint32_t kgrfPassRest = 6;
constexpr uint32_t kcbJobAlign = 16;
constexpr int32_t kStateNotCalled = -1;
constexpr int32_t kStateDone = 2;

// One updater's place in the running phase.
struct SSweepRecord
{
    SWorldUpdater *pupd;
    int32_t state;   // -1 not yet called, 2 done, else the last result
    int32_t iParent; // its parent's slot in the same list, -1 without one there
};

// The parent's slot when the parent sits in the same list, else -1.
int IParentInList(const SWorldUpdater *pupd, const CAry<SWorldUpdater *> &aryList)
{
    const SWorldUpdater *pupdParent = pupd->m_pupdParent;
    if (!pupdParent)
        return -1;
    const int i = pupdParent->m_iList;
    return i >= 0 && i < aryList.C() && aryList[i] == pupdParent ? i : -1;
}

// Moves every child listed before its parent to the end; compacts a list with many holes.
void FixParentOrder(CAry<SWorldUpdater *> &aryList)
{
    int cLive = 0;
    for (int i = 0; i < aryList.C(); ++i) {
        SWorldUpdater *pupd = aryList[i];
        if (!pupd)
            continue;
        if (IParentInList(pupd, aryList) > i) {
            aryList[i] = nullptr;
            pupd->m_iList = aryList.C();
            aryList.AppendPtr(pupd);
            continue;
        }
        ++cLive;
    }
    if (aryList.C() - cLive <= kcHoleCompact)
        return;
    int cKeep = 0;
    for (int i = 0; i < aryList.C(); ++i) {
        SWorldUpdater *pupd = aryList[i];
        if (!pupd)
            continue;
        pupd->m_iList = cKeep;
        aryList[cKeep++] = pupd;
    }
    aryList.m_c = cKeep;
}

// Calls every updater of the snapshot until each one has reported done, a child never before
// its parent has finished. An updater that never reports done would hold the main thread, so
// the phase ends after kcSweepMax sweeps with a log line naming the first one still running.
void Sweep(SSweepRecord *arec, int crec, int iPhase)
{
    int iStart = 0;
    for (int cSweep = 0;; ++cSweep) {
        if (cSweep == kcSweepMax) {
            const SSweepRecord &rec = arec[iStart];
            qv::LogChannel("World",
                           "Update phase %d: updater %p of object %p never reported done; phase ended\n",
                           iPhase, static_cast<void *>(rec.pupd), static_cast<void *>(rec.pupd->Owner()));
            return;
        }
        int iFirst = crec;
        for (int i = iStart; i < crec; ++i) {
            SSweepRecord &rec = arec[i];
            if (rec.state == kStateDone)
                continue;
            if (rec.state == kStateNotCalled && rec.iParent >= 0 && arec[rec.iParent].state != kStateDone) {
                iFirst = std::min(iFirst, i);
                continue;
            }
            const int result = rec.pupd->Update();
            if (result == 1 || result == 2) {
                rec.state = kStateDone;
            } else {
                rec.state = result;
                iFirst = std::min(iFirst, i);
            }
        }
        if (iFirst == crec)
            return;
        iStart = iFirst;
    }
}

// The update's job batch, with room for one job per entry of the list: from job memory, or
// from the heap outside the frame's job-memory window.
void AllocUpdateJobBatch(CWorldManager *pworld, int cEntry)
{
    const int cJob = std::max(cEntry, 1);
    void *pv = PJobManager()->PvAllocJobMemory(CJobBatch::CbFor(cJob), kcbJobAlign);
    pworld->m_fbatchUpdateHeap = pv == nullptr;
    if (!pv)
        pv = PvAllocAligned(CJobBatch::CbFor(cJob), kcbJobAlign);
    CJobBatch *pbatch = static_cast<CJobBatch *>(pv);
    pbatch->Init();
    pworld->m_pbatchUpdate = pbatch;
    pworld->m_cjobUpdateMax = cJob;
}

void WaitForUpdateJobBatch(CWorldManager *pworld)
{
    CJobBatch *pbatch = pworld->m_pbatchUpdate;
    if (!pbatch)
        return;
    PJobManager()->WaitForBatch(pbatch, 1);
    if (pworld->m_fbatchUpdateHeap)
        MemFree(pbatch);
    pworld->m_pbatchUpdate = nullptr;
    pworld->m_cjobUpdateMax = 0;
    pworld->m_fbatchUpdateHeap = false;
}

void SubmitUpdateJobBatch(CWorldManager *pworld)
{
    CJobBatch *pbatch = pworld->m_pbatchUpdate;
    if (!pbatch)
        return;
    if (pbatch->m_cJob == 0)
        pbatch->FinishUnrun();
    else if (!PJobManager()->SubmitBatch(pbatch, false))
        pbatch->FinishUnrun();
}

void RunPhase(CWorldManager *pworld, int iPhase)
{
    CAry<SWorldUpdater *> &aryList = pworld->m_aapupdList[iPhase == kcPhase - 1 ? kiListPhaseFive : iPhase];
    CAllocStackFrame frame;
    if (iPhase == 0)
        pworld->UpdatePhaseZero();
    else
        FixParentOrder(aryList);

    // The snapshot is this phase's: registrations made by the updaters wait for the next one.
    const int crec = aryList.C();
    CScratchAry<SSweepRecord> aryrec(crec);
    if (iPhase == kiPhaseJobs) {
        WaitForUpdateJobBatch(pworld); // a batch left by a phase 4 without its phase 5
        AllocUpdateJobBatch(pworld, crec);
    } else if (iPhase == kiPhaseWait) {
        WaitForUpdateJobBatch(pworld);
    }
    if (crec > 0 && aryrec.m_cAlloc >= crec) {
        for (int i = 0; i < crec; ++i) {
            SWorldUpdater *pupd = aryList[i];
            SSweepRecord *prec = aryrec.PAppend();
            *prec = pupd ? SSweepRecord{pupd, kStateNotCalled, IParentInList(pupd, aryList)}
                         : SSweepRecord{nullptr, kStateDone, -1};
        }
        Sweep(aryrec.m_pv, crec, iPhase);
    }
    if (iPhase == kiPhaseJobs)
        SubmitUpdateJobBatch(pworld);
}

} // namespace

bool CWorldManager::FIsInUpdateList(const SWorldUpdater *pupd) const
{
    if (pupd->m_iList < 0 || pupd->m_listk < 0 || pupd->m_listk >= kcUpdateList)
        return false;
    const CAry<SWorldUpdater *> &aryList = m_aapupdList[pupd->m_listk];
    return pupd->m_iList < aryList.C() && aryList[pupd->m_iList] == pupd;
}

void CWorldManager::AppendToUpdateList(SWorldUpdater *pupd)
{
    if (FIsInUpdateList(pupd) || pupd->m_listk < 0 || pupd->m_listk >= kcUpdateList)
        return;
    CAry<SWorldUpdater *> &aryList = m_aapupdList[pupd->m_listk];
    pupd->m_iList = aryList.C();
    aryList.AppendPtr(pupd);
}

void CWorldManager::RemoveFromUpdateList(SWorldUpdater *pupd)
{
    // A slot index that no longer holds the updater (its list was emptied) is only forgotten.
    if (FIsInUpdateList(pupd))
        m_aapupdList[pupd->m_listk][pupd->m_iList] = nullptr;
    pupd->m_iList = -1;
}

void CWorldManager::Update(uint32_t grfPhase)
{
    m_fUpdatePending = 0;
    ++m_cFrame; // solve stamps of this update compare with it
    m_xp.ProcessQueuedBundles();
    if (grfPhase & kfPhasePhysics) {
        m_xp.RefitTree();
        m_xp.RunStepPass(kgrfPassFirst);
        FireDueWorldTimers(this);
    }
    PruneHandleLinks();
    for (int iPhase = 0; iPhase < kcPhase; ++iPhase) {
        if (grfPhase & (1u << iPhase))
            RunPhase(this, iPhase);
    }
    FireDueWorldTimers(this);
    FlushDeferredDestroys();
    if (grfPhase & kfPhasePhysics) {
        m_xp.SolveIslands(kgrfPassFirst);
        m_xp.RefitTree();
        m_xp.RunStepPass(kgrfPassRest);
        m_xp.ProcessQueuedBundles();
        FireDueWorldTimers(this);
        m_xp.SolveIslands(kgrfPassRest);
        m_impactmgr.Update();
        m_damagequeue.Update();
        m_damagelists.Update();
        m_shockwavemgr.Update();
        FireDueWorldTimers(this);
    }
}

void CWorldManager::UpdatePhaseZero()
{
    CAry<SWorldUpdater *> &aryList = m_aapupdList[0];
    const int c = aryList.C();
    if (c == 0)
        return;

    struct STreeRecord
    {
        SWorldUpdater *pupd;
        int32_t iParent;
        int32_t iLink;      // towards the root; itself at a root
        int32_t depth;      // relative to iLink
        int32_t cCharacter; // meaningful at a root
        int32_t fHero;      // meaningful at a root
        uint32_t key;
    };
    CScratchAry<STreeRecord> aryrec(c);
    if (aryrec.m_cAlloc < c)
        return;
    for (int i = 0; i < c; ++i) {
        SWorldUpdater *pupd = aryList[i];
        const int iParent = pupd ? IParentInList(pupd, aryList) : -1;
        STreeRecord *prec = aryrec.PAppend();
        *prec = STreeRecord{pupd,
                            iParent,
                            i,
                            0,
                            pupd && (pupd->m_grfOrder & SWorldUpdater::kfOrderCharacter) ? 1 : 0,
                            pupd && (pupd->m_grfOrder & SWorldUpdater::kfOrderHero) ? 1 : 0,
                            0};
    }
    for (int i = c - 1; i >= 0; --i) {
        if (aryList[i])
            aryList[i]->m_iList = -1;
    }
    aryList.m_c = 0;

    STreeRecord *arec = aryrec.m_pv;
    auto depthToRoot = [arec](int i) {
        int depth = 0;
        for (; arec[i].iLink != i; i = arec[i].iLink)
            depth += arec[i].depth;
        return depth;
    };
    // Finds the root and links every record on the way straight to it, with its depth.
    auto findRoot = [arec, depthToRoot](int i) {
        int iRoot = i;
        while (arec[iRoot].iLink != iRoot)
            iRoot = arec[iRoot].iLink;
        int depth = depthToRoot(i);
        while (arec[i].iLink != i) {
            const int iNext = arec[i].iLink;
            const int depthNext = depth - arec[i].depth;
            arec[i].iLink = iRoot;
            arec[i].depth = depth;
            i = iNext;
            depth = depthNext;
        }
        return iRoot;
    };
    for (int i = 0; i < c; ++i) {
        const int iParent = arec[i].iParent;
        if (iParent < 0)
            continue;
        const int iRootParent = findRoot(iParent);
        const int iRoot = findRoot(i);
        if (iRoot == iRootParent)
            continue; // cannot happen while parent links form no cycle
        arec[iRootParent].cCharacter += arec[iRoot].cCharacter;
        arec[iRootParent].fHero |= arec[iRoot].fHero;
        arec[iRoot].depth = depthToRoot(iParent) + 1;
        arec[iRoot].iLink = iRootParent;
    }

    constexpr uint32_t kgrfDepth = 0xff;
    constexpr uint32_t kgrfRoot = 0xffff;
    constexpr int kShiftRoot = 8;
    constexpr uint32_t kfNoHero = 1u << 24;
    constexpr uint32_t kCountBase = 0xF0000000u;
    constexpr int kShiftCount = 28;
    for (int i = 0; i < c; ++i) {
        if (!arec[i].pupd)
            continue;
        const int iRoot = findRoot(i);
        const STreeRecord &recRoot = arec[iRoot];
        uint32_t key = uint32_t(arec[i].iLink == i ? 0 : arec[i].depth) & kgrfDepth;
        key |= (uint32_t(iRoot) & kgrfRoot) << kShiftRoot;
        key |= recRoot.fHero ? 0 : kfNoHero;
        key += kCountBase - (uint32_t(recRoot.cCharacter) << kShiftCount);
        arec[i].key = key;
    }
    int cKey = 0;
    for (int i = 0; i < c; ++i) {
        if (arec[i].pupd)
            arec[cKey++] = arec[i];
    }
    // Signed comparison: the count field makes trees with more characters sort first.
    std::sort(arec, arec + cKey,
              [](const STreeRecord &a, const STreeRecord &b) { return int32_t(a.key) < int32_t(b.key); });
    for (int i = 0; i < cKey; ++i) {
        arec[i].pupd->m_iList = aryList.C();
        aryList.AppendPtr(arec[i].pupd);
    }
}
