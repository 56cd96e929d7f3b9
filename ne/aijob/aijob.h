#pragma once

#include "ne/core/refary.h"
#include "ne/object/so.h"

#include <cstdint>

class CStep;

constexpr int32_t kcidAiJob = 153;
constexpr int32_t kcidAiJobLast = 169; // CAiJob and every job below it

// The base of the AI jobs: so far its member characters, its activation and the sleep and wake
// operations the job-sleep pass runs. Main thread.
class CAiJob : public CXoSolve
{
public:
    CAiJob() = default;
    CAiJob(const CAiJob &) = delete;
    CAiJob &operator=(const CAiJob &) = delete;
    // An active job leaves the sleep lists.
    ~CAiJob() override;
    QM_CLASS_IDENTITY(kcidAiJob)

    // The job starts running: it joins the job-sleep pass's active jobs and is listed.
    void Activate();
    // It stops: it leaves whichever sleep list holds it.
    void Deactivate();
    bool FIsListed() const { return m_fListed != 0; }
    bool FIsAsleep() const { return m_fAsleep != 0; }

    // The pass found every member far or out of sight, or one of them near again.
    virtual void Sleep() { m_fAsleep = 1; }
    virtual void Wake() { m_fAsleep = 0; }

    // Weak: a member that dies leaves a null slot.
    CRefAry<CStep> m_apstepMember{MEMK_Ary};
    uint8_t m_fListed = 0;
    uint8_t m_fAsleep = 0;
};
