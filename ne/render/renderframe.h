#pragma once

#include <cstdint>
#include <vector>

class CGpuTexture;

// Drives the render context through a frame: begun early in the frame, flipped at its end.
// Main thread.
class CRenderFrame
{
public:
    // Once at start-up, after the GPU backend is up.
    void Init();
    // flags: bit 0 asks the frame's execution to present. Begin without Init records frames
    // without the pool of forks.
    void Begin(uint32_t flags);
    void Flip();

    // Lists a texture the GPU may still read, to be freed once the frame parity comes round
    // again (two flips later). Nothing before Init or for null; the two kinds are kept apart
    // for the backend, which frees both alike so far.
    void DeferRelease(CGpuTexture *ptex);
    void DeferReleaseKind0(CGpuTexture *ptex);
    int CDeferred() const { return int(m_aryDeferred[0].size() + m_aryDeferred[1].size()); }

private:
    struct SDeferred
    {
        uint32_t m_kind;
        CGpuTexture *m_ptex;
    };
    void Defer(uint32_t kind, CGpuTexture *ptex);
    void FreeDeferred(uint32_t parity);

    uint8_t m_fInit = 0;
    uint32_t m_grfFrame = 0; // the flags of the frame begun, 0 between frames
    uint32_t m_parity = 0;
    uint32_t m_parity2 = 0;                  // flipped with m_parity
    std::vector<SDeferred> m_aryDeferred[2]; // one list per frame parity
};

// The one render frame, built before start-up and alive for the whole run.
extern CRenderFrame g_renderframe;
