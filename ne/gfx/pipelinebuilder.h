#pragma once

#include <cstdint>

// The pipeline builder: compiles the graphics pipelines a world needs on its workers. A warp
// locks it while the old world unloads and sets its mode (0 loading, 1 title, 2 world). Main
// thread; the counters are the builder's own.
class CPipelineBuilder
{
public:
    void Lock() { ++m_cLock; }
    void Unlock()
    {
        if (m_cLock > 0)
            --m_cLock;
    }
    void SetBuildMode(int32_t mode) { m_mode = mode; }
    bool FQueueEmpty() const { return m_cWaiting == 0 && m_cBuilding == 0; }

    int32_t m_cLock = 0;
    int32_t m_mode = 0;
    int32_t m_cWaiting = 0;
    int32_t m_cBuilding = 0;
    int32_t m_cFinished = 0;
};

extern CPipelineBuilder g_pipelinebuilder;
