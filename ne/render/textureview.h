#pragma once

#include <cstdint>

// Bits of a texture view's flags word.
constexpr uint32_t kshiftTextureViewMips = 4; // bits 4 to 7: mip count - 1
constexpr uint32_t kmaskTextureViewMips = 0xf0;
constexpr uint32_t kfTextureViewSized = 0x2000000;       // follows a view-size entry
constexpr uint32_t kfTextureViewPerFrame = 0x4000000;    // descriptors created per frame
constexpr uint32_t kfTextureViewSpecial = 0x8000000;     // set with the per-frame bit for special sizes
constexpr uint32_t kfTextureViewFormatExtra = 0x1000000; // in the format word
constexpr uint32_t kfTextureViewWrapped = 0x80000000;    // in the depth word: a backend texture not owned
constexpr uint32_t kmaskTextureViewDepth = 0xffff;

// Kinds of texture descriptions.
constexpr uint8_t kTextureKind2d = 0;     // a mip chain
constexpr uint8_t kTextureKindCube = 1;   // one mip
constexpr uint8_t kTextureKindVolume = 2; // one mip; the count is the depth
constexpr uint8_t kTextureKindRow = 3;    // height 1, a mip chain

// Kinds of backend textures.
constexpr int32_t kGpuTextureKindPlain = 1;
constexpr int32_t kGpuTextureKindChain7 = 64;  // at most 7 mips
constexpr int32_t kGpuTextureKindChain8 = 128; // at most 8 mips

// The backend's texture object: what the front end reads and sets of it. Main thread.
class CGpuTexture
{
public:
    uint32_t m_cx = 0;
    uint32_t m_cy = 0;
    uint32_t m_cMip = 0;
    int32_t m_kind = kGpuTextureKindPlain;
    bool m_fResource = false;          // its GPU resource exists
    bool m_fFollowsResolution = false; // resized by the backend with the render resolution
    const char *m_pszDebugName = nullptr;
};

// The engine's texture handle: a description and the backend texture behind it.
class CTextureView
{
public:
    uint32_t CMip() const { return ((m_flags & kmaskTextureViewMips) >> kshiftTextureViewMips) + 1; }
    void SetCMip(uint32_t cMip);
    uint32_t Depth() const { return m_depth & kmaskTextureViewDepth; }

    CGpuTexture *PTexture() const { return m_ptex; }
    void SetTexture(CGpuTexture *ptex) { m_ptex = ptex; }
    void MarkWrapped() { m_depth |= kfTextureViewWrapped; }
    bool FWrapped() const { return (m_depth & kfTextureViewWrapped) != 0; }
    // Brings the view and its backend texture to one size and mip count; a backend texture
    // without a resource takes the view's and gets its resource.
    void SyncFromBackend();

    uint16_t m_cx = 0;
    uint16_t m_cy = 0;
    uint32_t m_depth = 0; // low 16 bits: depth or array size; top bit: wrapped
    uint32_t m_flags = 0;
    uint32_t m_format = 0; // format code in the low byte
    uint64_t m_cb = 0;     // bytes of all mips, faces and slices
    CGpuTexture *m_ptex = nullptr;
};

// Levels of a full mip chain for a larger side s: 1 - trunc(logf(s) x -1.442695), in single
// precision. Every clamp and comparison of mip counts uses this same expression.
uint32_t FullChainCount(uint32_t s);
// Clears the view's description and rewrites it for the kind; false (view untouched) for a kind
// other than 0 to 3.
bool InitTextureDescForKind(uint32_t cx, uint32_t cy, uint8_t format, uint32_t count, uint8_t kind,
                            int32_t usage, CTextureView *pview);
// Bytes of all mips, faces and slices of the view's description in *pcb and 1 in *pn; 0.
int TextureDescByteSize(uint64_t *pcb, int32_t *pn, const CTextureView *pview);
// A backend texture for the view, stored in it.
void CreateGpuTexture(const char *pszDebugName, CTextureView *pview, const void *pvInit, int32_t kind);
// Deletes the view's own backend texture (not a wrapped one) and clears the pointer.
void DestroyGpuTexture(CTextureView *pview);
