#pragma once

#include <cstdint>
#include <vector>

class CRenderView;
class CView;

// The probe manager: the light probes around the main view and their captures, each a view
// record that renders when it reports itself due. Main thread.
class CProbeManager
{
public:
    struct SCapture
    {
        CRenderView *prview; // not owned
        bool fDue;           // renders this frame
    };

    void PrepareMainViews(const CView *pviewMain) { m_pviewMain = pviewMain; }
    void SubmitMainView() { ++m_cMainViewSubmitted; }

    std::vector<SCapture> m_acapture;
    const CView *m_pviewMain = nullptr;
    int32_t m_cMainViewSubmitted = 0;
};

extern CProbeManager g_probemgr;
