#pragma once

#include <cstdint>

// A backend work queue: the number of items handed to it and not yet finished. So far the
// texture upload queue, which a warp waits to drain before it shows the new world's
// characters. Main thread.
class CWorkQueue
{
public:
    void Push() { ++m_cPending; }
    // One item finished; never below empty.
    void Pop()
    {
        if (m_cPending > 0)
            --m_cPending;
    }
    bool FIsEmpty() const { return m_cPending == 0; }

    int32_t m_cPending = 0;
};

// The queue of texture uploads waiting for the GPU.
extern CWorkQueue g_workqueueTextureUpload;
