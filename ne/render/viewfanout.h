#pragma once

#include "ne/core/jobdep.h"

#include <cstdint>
#include <vector>

class CRenderView;

// Job kinds of the main view's render jobs.
constexpr int32_t kViewJobNone = -1;
constexpr int32_t kViewJobMain = 0; // the main view's jobs

// The view job fan-out record: which view records the frame's render jobs take, and the three
// job dependencies that order the shadow jobs behind the views. Owned by the world; main thread.
struct SViewFanout
{
    static constexpr int s_cDependency = 3;

    // Forgets the handed records and the main view's job kind.
    void Reset();
    void MainViewPreStep(CRenderView *prviewMain);
    // An extra view record's jobs join the fan-out.
    void Hand(CRenderView *prview);
    // Picks the main view's job kind.
    void DispatchViewJob(CRenderView *prviewMain);
    void Finish();

    std::vector<CRenderView *> m_aprviewHanded;
    CRenderView *m_prviewPreStep = nullptr; // the main record of this frame's pre-step
    int32_t m_kindMainJob = kViewJobNone;
    int32_t m_cReset = 0;
    int32_t m_cFinish = 0;
    CJobDependency m_adep[s_cDependency];
};

// The extra view set: views rendered beside the main view (picture-in-picture, captures a
// script asked for). Absent (null) unless something made one. Main thread.
struct SExtraViewSet
{
    void Prepare() { ++m_cPrepare; }

    std::vector<CRenderView *> m_aprview; // not owned
    int32_t m_cPrepare = 0;
};
extern SExtraViewSet *g_pextraviewset;
