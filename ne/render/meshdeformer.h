#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class CCommandContext;

// Meshes whose vertex streams the GPU computes every frame: items queued while the draw lists
// are built, recorded by eight jobs on eight contexts that join the frame's submission. One
// instance; the item count is taken atomically by the culling jobs, the rest is the main thread's.
class CMeshDeformer
{
public:
    static constexpr int s_cContext = 8;
    static constexpr int32_t s_cItemMax = 32768;

    CMeshDeformer();
    ~CMeshDeformer();
    CMeshDeformer(const CMeshDeformer &) = delete;
    CMeshDeformer &operator=(const CMeshDeformer &) = delete;

    // Start-up phase 2: the contexts' state is reinitialised.
    void Init();
    // Every context begins recording; the overflow flag clears.
    void BeginFrame();
    // Item count 0 for the next frame.
    void EndFrame();
    // An item slot of the frame; -1 (and the overflow flag set) once the array is full.
    int32_t ITakeItem();
    CCommandContext *PContext(int i);

    std::unique_ptr<CCommandContext[]> m_actx;
    std::atomic<int32_t> m_cItem{0};
    std::atomic<uint8_t> m_fOverflow{0};
};

extern CMeshDeformer g_meshdeformer;
