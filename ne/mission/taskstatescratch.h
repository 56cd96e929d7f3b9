#pragma once

#include "ne/mission/taskgraphmgr.h"

#include <cstdint>

class CBlackboard;

// One instance's working state.
struct STaskScratchEntry
{
    uint32_t m_grf;  // bits 0..2 run state (signed), 3..10 task flags
    uint8_t m_bWork; // bits 0..2 visit mark, 3..5 states given in this pass, 6 auto-completed
    uint8_t m_bUnused;
    int16_t m_nJournal;

    int State() const { return int32_t(m_grf << 29) >> 29; }
    void SetState(int s) { m_grf = (m_grf & ~0x7u) | (uint32_t(s) & 0x7); }
    uint8_t Flags() const { return uint8_t(m_grf >> 3); }
    void SetFlags(uint8_t grf) { m_grf = (m_grf & ~(0xffu << 3)) | (uint32_t(grf) << 3); }
    int Mark() const { return m_bWork & 7; }
    void SetMark(int mark) { m_bWork = uint8_t((m_bWork & ~7) | mark); }
};
static_assert(sizeof(STaskScratchEntry) == 8);

enum TASKMARKK
{
    TASKMARKK_Unvisited = 0,
    TASKMARKK_Queued = 1,
    TASKMARKK_Expanded = 2,
    TASKMARKK_Evaluated = 3,
    TASKMARKK_Conflict = 4,
};
constexpr uint8_t kgrfWorkGivenShift = 3;
constexpr uint8_t kgrfWorkAuto = 0x40;

// The working copy every change is first worked out on: one entry per instance, copied from the
// committed state, and a private blackboard of facts replayed from it. Its entries live on the
// calling thread's scratch stack: open a frame (CAllocStackFrame) before making one and keep
// it open while the scratch lives. Main thread.
class CTaskStateScratch : public CTaskStateReader
{
public:
    explicit CTaskStateScratch(CTaskGraphMgr *pmgr);
    ~CTaskStateScratch();
    CTaskStateScratch(const CTaskStateScratch &) = delete;
    CTaskStateScratch &operator=(const CTaskStateScratch &) = delete;

    int RunStateByIndex(int16_t iinst) const override;
    int RunStateByPath(const STaskPath &path) const override;
    uint32_t NodeFlagsOf(const STaskNode *pnode) const override;
    uint8_t TaskFlagsByIndex(int16_t iinst) const override;
    uint32_t FlagsByPath(const STaskPath &path) const override;
    bool EvaluateRule(const SBlackboardPredicateList *prule) const override;

    STaskScratchEntry &Entry(int16_t iinst) { return m_aentry[iinst]; }
    const STaskScratchEntry &Entry(int16_t iinst) const { return m_aentry[iinst]; }
    int C() const { return m_c; }
    CBlackboard *PBlackboard() const { return m_pbb; }

    CTaskGraphMgr *m_pmgr;

private:
    STaskScratchEntry *m_aentry = nullptr;
    int m_c = 0;
    CBlackboard *m_pbb = nullptr; // counted
};
