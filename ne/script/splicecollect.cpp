#include "ne/core/slotheap.h"
#include "ne/script/oft.h"
#include "ne/script/slotheaps.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicethread.h"
#include "ne/skill/skillmanager.h"

#include <vector>

// The environment lists and phase live with the environments.
namespace SpliceEnvLists {
extern uint32_t s_iRootHead;
extern uint32_t s_iCandidateHead;
extern uint32_t s_iSweepCursor;
extern uint32_t s_iSweepWalk;
extern uint8_t s_bPhase;
CSpliceEnv *PEnvFromIndex(uint32_t i);
} // namespace SpliceEnvLists

using namespace SpliceEnvLists;

namespace {

constexpr uint32_t kgrfIndex = 0x3FFFFFFF;

// Marked environments whose children are not yet scanned; only while a collection runs.
std::vector<CSpliceEnv *> s_arypenvGrey;
bool s_fCollecting = false;

} // namespace

void MarkSpliceEnv(CSpliceEnv *penv)
{
    if (!penv || penv->FDead() || (penv->m_mark & 1) == s_bPhase)
        return;
    penv->m_mark = uint8_t((penv->m_mark & ~1) | s_bPhase);
    s_arypenvGrey.push_back(penv);
}

void MarkSpliceOft(COft *poft)
{
    if (!poft || poft->FDead() || (poft->m_mark & 1) == s_bPhase)
        return;
    poft->m_mark = uint8_t((poft->m_mark & ~1) | s_bPhase);
}

void MarkSpliceValues(const CValueReleaseList &releaseList)
{
    for (int i = 0; i < releaseList.C(); ++i) {
        uint8_t *pb = releaseList.PbEntry(i);
        if (releaseList.VkEntry(i) == kVarkProc)
            MarkSpliceEnv(reinterpret_cast<CLambda *>(pb)->penv);
        else if (releaseList.VkEntry(i) == kVarkOft)
            MarkSpliceOft(*reinterpret_cast<COft **>(pb));
    }
}

void MarkSpliceSkillRoots()
{
    CSkillManagerWalk walk;
    while (const CSkillManager *pmgr = walk.PNext()) {
        for (int i = 0; i < pmgr->m_cOptions; ++i)
            MarkSpliceOft(pmgr->m_apoftOptions[i]);
    }
}

void CSpliceEnv::MarkChildren()
{
    MarkSpliceEnv(m_pParent);
    MarkSpliceValues(m_releaseList);
    // Deferred blocks hold their environments too.
    for (int i = 0; i < m_cDeferred; ++i)
        MarkSpliceEnv(m_alamDeferred[i].penv);
}

void SpliceCollect()
{
    if (s_fCollecting)
        return;
    s_fCollecting = true;
    s_bPhase ^= 1;
    for (CSpliceEnv *penv = PEnvFromIndex(s_iRootHead); penv;
         penv = PEnvFromIndex(penv->m_nextIndex & kgrfIndex))
        MarkSpliceEnv(penv);
    MarkSpliceRoots();
    while (!s_arypenvGrey.empty()) {
        CSpliceEnv *penv = s_arypenvGrey.back();
        s_arypenvGrey.pop_back();
        penv->MarkChildren();
    }
    // Entries ahead of the cursor became candidates this frame and are kept.
    uint32_t i = s_iCandidateHead;
    for (; i && i != s_iSweepCursor; i = PEnvFromIndex(i)->m_nextIndex & kgrfIndex)
        MarkSpliceEnv(PEnvFromIndex(i));
    s_arypenvGrey.clear();
    // The sweep, from the cursor on. Freeing one environment may free others on the way,
    // so the walk's position is a global that unlinking moves on.
    s_iSweepWalk = i;
    while (CSpliceEnv *penv = PEnvFromIndex(s_iSweepWalk)) {
        s_iSweepWalk = penv->m_nextIndex & kgrfIndex;
        if ((penv->m_mark & 1) == s_bPhase || penv->FDead())
            continue;
        penv->AddRef();
        penv->DetachParent();
        if (--penv->m_cRef <= 0) {
            penv->Kill();
            penv->~CSpliceEnv();
            g_slotheapSpliceEnv.Free(penv);
        }
    }
    s_fCollecting = false;
}

void SpliceSweepCursorsReset()
{
    s_iSweepCursor = s_iCandidateHead;
}

int CSpliceEnvLive()
{
    return g_slotheapSpliceEnv.m_cSlotUsed;
}
