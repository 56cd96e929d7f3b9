#pragma once

#include <cstdint>
#include <vector>

class CRenderView;
class CView;

// The four shadow-map managers (the sun's cascades, the two rain maps and the cached grid): each
// prepares the views it renders from the main view and queues its shadow jobs per view record.
// Main thread; the jobs they queue are ordered by the view fan-out's dependencies.
constexpr int kcShadowMapManager = 4;
constexpr int kiShadowMapSun = 0;
constexpr int kiShadowMapRain0 = 1;
constexpr int kiShadowMapRain1 = 2;
constexpr int kiShadowMapGrid = 3;

// One shadow map of a manager, drawn from a view of its own. So far its place in the manager's
// array.
struct SShadowSlice
{
    int32_t m_index = 0;
};

class CShadowMapManager
{
public:
    // Told each frame whether the world is presented (mode above 1).
    void SetPresented(bool fPresented) { m_fPresented = fPresented; }
    void PrepareMainViews(const CView *pviewMain);
    // The shadow jobs of one view record join this frame's list.
    void QueueShadowJobs(CRenderView *prview);
    // Hands this frame's list to the scene pass that draws the shadow maps.
    void FlushFrameList();
    void FinishFrame();
    // Back to an empty frame: the list and the per-frame state.
    void ResetFrame();
    // Grows or shrinks the slice array to c slices.
    void ResizeSlices(int c);
    // Frees every slice and the slice array itself (count and capacity 0).
    void ReleaseSlices();

    bool m_fPresented = false;
    const CView *m_pviewMain = nullptr;         // the main view its views follow this frame
    std::vector<CRenderView *> m_aprviewQueued; // this frame's list
    int32_t m_cFlushed = 0;                     // records handed by the last flush
    int32_t m_cFrameFinished = 0;
    std::vector<SShadowSlice> m_aslice;
};

extern CShadowMapManager g_ashadowmapmgr[kcShadowMapManager];
