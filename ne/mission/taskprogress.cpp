#include "ne/mission/taskprogress.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/allocstack.h"
#include "ne/core/hashname.h"
#include "ne/mission/task.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskstatescratch.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/profiledata.h"

// The task graph's progress in the profile's record: written by path so that it survives
// changes of the graph between builds, read back onto a scratch, merged and reset.
//
// The record's fields as the task graph uses them: m_id the save slot, m_nWord the bind counter
// the layout was built for (-1 after a clear; never saved, so a record read from a file is
// rebuilt on its first write), m_aentry one entry per instance, m_aqwBits the names of the
// entries' paths, m_mpii the order stamps by entry index, m_mpqqA the systemic completions,
// m_mpqqB the node origins, m_fWorldA the guide flag, m_fNewGamePlus, m_nUnsaved the last
// journal stamp and m_bUnsaved the keep byte (both only in memory).

namespace {

constexpr uint32_t kNodekSystemicCompletion = 26;
constexpr uint8_t kStateUnset = 0xff;
constexpr uint32_t kgrfGameModeCoop = 2;

int8_t EntryState(const SWorldEntry &entry)
{
    return int8_t(entry.m_a);
}

void ResetLayout(SWorldProgress *pprogress)
{
    pprogress->m_id = 0;
    pprogress->m_nWord = -1;
    pprogress->m_aentry.m_c = 0;
    pprogress->m_aqwBits.m_c = 0;
    pprogress->m_mpii.Clear();
    pprogress->m_mpqqA.Clear();
    pprogress->m_mpqqB.Clear();
    pprogress->m_fWorldA = 0;
    pprogress->m_nUnsaved = 0;
}

// One byte per instance: set for the instances of the systemic repeatable nodes, which the
// progress neither writes nor reads.
void MarkRepeatable(const CTaskGraphMgr &mgr, CAry<uint8_t> *paryf)
{
    for (int i = 0; i < mgr.m_cinst; ++i)
        paryf->Append(0);
    CAry<int16_t> aryiRepeatable;
    mgr.CollectRepeatableInstances(&aryiRepeatable);
    for (int16_t i : aryiRepeatable)
        (*paryf)[i] = 1;
}

} // namespace

bool FTaskProgressEntryValid(const SWorldProgress &progress, const SWorldEntry &entry)
{
    const int8_t state = EntryState(entry);
    if (state < -1 || state > TGTS_Complete || entry.m_cv > kcTaskPathMax)
        return false;
    for (int i = 0; i < entry.m_cv; ++i) {
        if (entry.m_av[i] != 0xffff && entry.m_av[i] >= progress.m_aqwBits.C())
            return false;
    }
    return true;
}

bool FTaskProgressEntryPath(const SWorldProgress &progress, const SWorldEntry &entry, STaskPath *ppath)
{
    *ppath = STaskPath();
    if (!FTaskProgressEntryValid(progress, entry))
        return false;
    for (int i = 0; i < entry.m_cv; ++i) {
        if (entry.m_av[i] == 0xffff) {
            *ppath = STaskPath();
            return true;
        }
        ppath->FAppend(progress.m_aqwBits[entry.m_av[i]]);
    }
    return true;
}

void CTaskGraphMgr::WriteProgress(SWorldProgress *pprogress, uint64_t *phashTracked)
{
    if (m_nLive != 2 || !pprogress)
        return;
    if (pprogress->m_nWord != m_cBind) {
        const uint8_t fGuide = pprogress->m_fWorldA;
        const uint8_t fNewGamePlus = pprogress->m_fNewGamePlus;
        ResetLayout(pprogress);
        pprogress->m_id = g_gamestate.m_keySlot.id;
        pprogress->m_nWord = m_cBind;
        pprogress->m_nUnsaved = m_nJournalLast;
        pprogress->m_fNewGamePlus = fNewGamePlus;
        BuildSaveLayout(&pprogress->m_aqwBits);
        CHashMap mpIndex;
        for (int i = 0; i < pprogress->m_aqwBits.C(); ++i) {
            const uint64_t hash = pprogress->m_aqwBits[i];
            mpIndex.Insert(FoldKey64(hash), hash, uint64_t(i));
        }
        pprogress->m_aentry.Reserve(m_cinst);
        for (int i = 0; i < m_cinst; ++i) {
            SWorldEntry entry;
            entry.m_a = kStateUnset;
            entry.m_b = m_apinst[i]->m_bCarry;
            const STaskPath path = PathOfInst(m_apinst[i]);
            for (int k = 0; k < path.m_c; ++k)
                entry.m_av[k] = uint16_t(*mpIndex.PFind(FoldKey64(path.m_ahash[k]), path.m_ahash[k]));
            entry.m_cv = uint8_t(path.m_c);
            pprogress->m_aentry.Append(entry);
        }
        if (phashTracked) {
            bool fKnown = false;
            for (int i = 0; i < m_cnode && !fKnown; ++i)
                fKnown = m_apnode[i]->m_hash == *phashTracked;
            if (fKnown)
                pprogress->m_fWorldA = fGuide;
            else
                *phashTracked = ~0ull;
        }
    }

    pprogress->m_mpii.Clear();
    m_mpOrderStamp.ForEach(
        [&](const CHashMap::SNode &node) { UpsertMap(&pprogress->m_mpii, node.key, node.value); });
    pprogress->m_mpqqA.CopyFrom(m_mpSystemic);
    pprogress->m_mpqqB.CopyFrom(m_mpNodeOrigin);

    CAry<uint8_t> aryfRepeatable;
    MarkRepeatable(*this, &aryfRepeatable);

    const int c = pprogress->m_aentry.C() < m_cinst ? pprogress->m_aentry.C() : m_cinst;
    for (int i = 0; i < c; ++i) {
        SWorldEntry &entry = pprogress->m_aentry[i];
        if (aryfRepeatable[i] || (entry.m_b && pprogress->m_bUnsaved))
            continue;
        STaskInstState &inststate = m_ainststate[i];
        if (!FIsOutsideGameMode(m_apinst[i])) {
            inststate.SetSavedRunState(inststate.RunState());
            inststate.m_grfTaskSaved = inststate.m_grfTask;
            inststate.m_nJournalSaved = inststate.m_nJournal;
        }
        entry.m_a = uint8_t(int8_t(inststate.SavedRunState()));
        entry.m_c = inststate.m_grfPrev & 1;
        entry.m_d = inststate.m_grfTaskSaved;
        entry.m_e = uint16_t(inststate.m_nJournalSaved);
    }
}

void CTaskGraphMgr::SetInitialStates(CTaskStateScratch *pscratch)
{
    for (int i = 0; i < m_cinst; ++i)
        pscratch->Entry(int16_t(i)).SetFlags(0);
    for (int k = 0; k < m_pimage->m_cEntry; ++k) {
        const STaskInst *pinst = m_apinst[m_pimage->m_aiLink[m_pimage->m_iEntryFirst + k]];
        SetTaskState(pscratch, pinst, FIsOutsideGameMode(pinst) ? TGTS_Unavailable : TGTS_Available, true);
    }
}

void CTaskGraphMgr::ReadProgress(CTaskStateScratch *pscratch, const SWorldProgress *pprogress)
{
    SetInitialStates(pscratch);
    if (!pprogress)
        return;

    // Which entry (the last one) stands for each instance.
    CAry<int32_t> aryiEntry;
    for (int i = 0; i < m_cinst; ++i)
        aryiEntry.Append(-1);
    CAry<uint8_t> aryfRepeatable;
    MarkRepeatable(*this, &aryfRepeatable);
    int cBad = 0;
    for (int ie = 0; ie < pprogress->m_aentry.C(); ++ie) {
        STaskPath path;
        if (!FTaskProgressEntryPath(*pprogress, pprogress->m_aentry[ie], &path)) {
            ++cBad;
            continue;
        }
        const STaskInst *pinst = PTaskInstByPath(path, nullptr, 2);
        if (!pinst || aryfRepeatable[pinst->m_i])
            continue;
        aryiEntry[pinst->m_i] = ie;
        const uint64_t *pvalue = pprogress->m_mpii.PFind(FoldKey64(uint64_t(ie)), uint64_t(ie));
        if (pvalue) {
            UpsertMap(&m_mpOrderStamp, uint64_t(pinst->m_i), *pvalue);
            if (int32_t(*pvalue) > m_nOrderStampLast)
                m_nOrderStampLast = int32_t(*pvalue);
        }
    }
    int cBadSubset = 0;
    pprogress->m_mpii.ForEach([&](const CHashMap::SNode &node) {
        cBadSubset += node.key >= uint64_t(pprogress->m_aentry.C()) ? 1 : 0;
    });
    if (cBad > 0 || cBadSubset > 0)
        qv::LogChannel("TaskGraph",
                       "Saved task progress: %d damaged entries and %d stray order stamps skipped\n", cBad,
                       cBadSubset);

    m_mpSystemic.Clear();
    if (pprogress->m_fNewGamePlus)
        m_mpNodeOrigin.Clear();
    for (int i = 0; i < m_cnode; ++i) {
        const STaskNode &node = *m_apnode[i];
        if (node.m_fAlias || node.m_nodek != kNodekSystemicCompletion)
            continue;
        const uint64_t *pvalue = pprogress->m_mpqqA.PFind(FoldKey64(node.m_hash), node.m_hash);
        UpsertMap(&m_mpSystemic, node.m_hash, pvalue ? *pvalue : ~0ull);
        if (pprogress->m_fNewGamePlus) {
            const uint64_t *pvalueOrigin = pprogress->m_mpqqB.PFind(FoldKey64(node.m_hash), node.m_hash);
            UpsertMap(&m_mpNodeOrigin, node.m_hash, pvalueOrigin ? *pvalueOrigin : ~0ull);
        }
    }

    const bool fNewGamePlusSlot = FIsSlotNewGamePlus(&g_gamestate);
    for (int16_t i = 0; i < m_cinst; ++i) {
        if (aryiEntry[i] < 0 || FIsOutsideGameMode(m_apinst[i]))
            continue;
        const SWorldEntry &entry = pprogress->m_aentry[aryiEntry[i]];
        STaskInstState &inststate = m_ainststate[i];
        const int state = EntryState(entry);
        inststate.SetSavedRunState(state);
        inststate.m_grfPrev = uint8_t((inststate.m_grfPrev & ~1) | (entry.m_c & 1));
        inststate.m_grfTaskSaved = entry.m_d;
        inststate.m_nJournalSaved = int16_t(entry.m_e);
        if (state == TGTS_Available || state == TGTS_Complete)
            SetTaskState(pscratch, m_apinst[i], state, false);
        const STaskElement *pelemAuto = m_apinst[i]->PLastElemOfKind(TASKELEMK_AutoComplete);
        if (pelemAuto && pscratch->RunStateByIndex(i) == TGTS_Available && pelemAuto->m_fLastGame &&
            (inststate.m_grfPrev & 1) && fNewGamePlusSlot)
            SetTaskState(pscratch, m_apinst[i], TGTS_Complete, true);
    }
    for (int16_t i = 0; i < m_cinst; ++i) {
        if (aryiEntry[i] < 0 || FIsOutsideGameMode(m_apinst[i]))
            continue;
        const SWorldEntry &entry = pprogress->m_aentry[aryiEntry[i]];
        STaskScratchEntry &scratchentry = pscratch->Entry(i);
        const int state = EntryState(entry);
        if (state == TGTS_Available || state == TGTS_Complete) {
            if (scratchentry.Flags() != entry.m_d) {
                uint8_t grf = entry.m_d;
                const int s = scratchentry.State();
                grf = s == TGTS_Available  ? uint8_t(grf & ~0x80)
                      : s == TGTS_Complete ? uint8_t(grf | kgrfTaskDiscovered)
                                           : uint8_t(grf & ~0xfc);
                scratchentry.SetFlags(grf);
            }
        } else if (scratchentry.Flags() != 0) {
            scratchentry.SetFlags(0);
        }
        scratchentry.m_nJournal = int16_t(entry.m_e);
    }
}

void CTaskGraphMgr::ResetTrainerTasks()
{
    StampRetrain();
    for (int i = 0; i < m_cinst; ++i) {
        CBasic *ptask = m_ainststate[i].m_ptask;
        if (ptask && ptask->ClassId() == kcidTrainerTask)
            static_cast<CTrainerTask *>(ptask)->MarkForRetrain();
    }
}

void CTaskGraphMgr::LoadProgress(const SWorldProgress *pprogress, uint32_t grfGameMode)
{
    if (!m_pimage)
        return;
    m_grfGameMode = grfGameMode;
    {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(this);
        ReadProgress(&scratch, pprogress);
        const SSaveSlot *pslot = g_gamestate.PSlot();
        const uint64_t hashTracked = pslot ? pslot->m_qwTracked : ~0ull;
        const STaskNode *pnodeTracked = nullptr;
        for (int i = 0; i < m_cnode && hashTracked != ~0ull && !pnodeTracked; ++i) {
            if (m_apnode[i]->m_hash == hashTracked && !m_apnode[i]->m_fAlias)
                pnodeTracked = m_apnode[i];
        }
        SetTrackedMission(pnodeTracked, true, true);
        if (pprogress && pprogress->m_fNewGamePlus && !(grfGameMode & kgrfGameModeCoop))
            BuildLedger();
        CommitScratch(scratch, TSEEKK_LoadGameState, uint64_t(HashName("Loading")));
    }
    DrainEventQueue();
}

void MergeProgress(SWorldProgress *pprogressDst, const SWorldProgress &progressSrc)
{
    for (const SWorldEntry &entrySrc : progressSrc.m_aentry) {
        if (!entrySrc.m_b)
            continue;
        STaskPath pathSrc;
        if (!FTaskProgressEntryPath(progressSrc, entrySrc, &pathSrc))
            continue;
        SWorldEntry *pentryDst = nullptr;
        for (SWorldEntry &entryDst : pprogressDst->m_aentry) {
            STaskPath pathDst;
            if (entryDst.m_b && FTaskProgressEntryPath(*pprogressDst, entryDst, &pathDst) &&
                pathDst == pathSrc) {
                pentryDst = &entryDst;
                break;
            }
        }
        if (!pentryDst) {
            SWorldEntry entryNew;
            entryNew.m_b = entrySrc.m_b;
            for (int k = 0; k < pathSrc.m_c; ++k) {
                int iName = -1;
                for (int n = 0; n < pprogressDst->m_aqwBits.C() && iName < 0; ++n) {
                    if (pprogressDst->m_aqwBits[n] == pathSrc.m_ahash[k])
                        iName = n;
                }
                if (iName < 0) {
                    iName = pprogressDst->m_aqwBits.C();
                    pprogressDst->m_aqwBits.Append(pathSrc.m_ahash[k]);
                }
                entryNew.m_av[k] = uint16_t(iName);
            }
            entryNew.m_cv = uint8_t(pathSrc.m_c);
            pentryDst = &pprogressDst->m_aentry.Append(entryNew);
        }
        pentryDst->m_a = entrySrc.m_a;
        pentryDst->m_d = entrySrc.m_d;
        pentryDst->m_e = entrySrc.m_e;
    }
}

void ApplySavedTrophies(const SWorldProgress &progress)
{
    const CTaskGraphMgr &mgr = *PTaskGraphMgr();
    CAry<int8_t> arystate;
    for (int i = 0; i < mgr.m_cinst; ++i)
        arystate.Append(-1);
    for (const SWorldEntry &entry : progress.m_aentry) {
        STaskPath path;
        if (!FTaskProgressEntryPath(progress, entry, &path))
            continue;
        if (const STaskInst *pinst = mgr.PTaskInstByPath(path, nullptr, 0))
            arystate[pinst->m_i] = entry.m_c ? int8_t(TGTS_Complete) : EntryState(entry);
    }
    for (int i = 0; i < mgr.m_cinst; ++i) {
        const STaskInst &inst = *mgr.m_apinst[i];
        if (!inst.FHasElemKind(TASKELEMK_Trophy))
            continue;
        for (int k = 0; k < inst.m_celem; ++k) {
            const STaskElement &elem = *inst.m_apelem[k];
            if (elem.m_kind == TASKELEMK_Trophy && arystate[i] >= elem.m_nSecond)
                PTrophyManager()->Unlock(elem.m_n);
        }
    }
}
