#pragma once

#include <cstdint>

// `texkind`: how a view sees its texture.
constexpr uint8_t kTexKind2dPlain = 0;
constexpr uint8_t kTexKind2d = 1;
constexpr uint8_t kTexKindVolume = 2;
constexpr uint8_t kTexKindCube = 3; // a cube array when the array size is 2 or more
constexpr uint8_t kTexKind2dArray = 5;

// The shape word: depth or array size, kind, mip count, and the wrapped bit.
constexpr uint32_t kmaskTextureViewDepth = 0xffff;
constexpr uint32_t kshiftTextureViewKind = 16;
constexpr uint32_t kshiftTextureViewMips = 24;
constexpr uint32_t kmaskTextureViewMips = 0x7f;
constexpr uint32_t kfTextureViewWrapped = 0x80000000; // a backend texture made and released elsewhere

// The range and usage word.
constexpr uint32_t kshiftTextureViewMipLast = 4;
constexpr uint32_t kshiftTextureViewSliceFirst = 8;
constexpr uint32_t kshiftTextureViewSliceLast = 16;
constexpr uint32_t kfTextureViewDepthStencil = 0x1000000;
constexpr uint32_t kfTextureViewRenderTarget = 0x2000000;
constexpr uint32_t kfTextureViewTransient = 0x4000000; // descriptors made per frame, never cached
constexpr uint32_t kfTextureViewUnorderedAccess = 0x8000000;

// A view supports at most 16 mips: 17 offsets in its memory layout.
constexpr uint32_t kcTextureViewMipMax = 16;
constexpr uint32_t kcTextureViewMipOffsets = kcTextureViewMipMax + 1;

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
    uint32_t m_cSlice = 1;
    uint32_t m_texformat = 0;
    int32_t m_kind = kGpuTextureKindPlain;
    bool m_fResource = false;          // its GPU resource exists
    bool m_fFollowsResolution = false; // resized by the backend with the render resolution
    bool m_fRenderTarget = false;      // render-target use, or depth-stencil use for a depth format
    bool m_fDepthStencil = false;
    bool m_fUnorderedAccess = false;
    uint32_t m_dxgiDepth = 0; // the device format of a depth texture
    const char *m_pszDebugName = nullptr;
    // CPU-side copy of the subresources a streamed texture uploads from; owned.
    uint8_t *m_pbCpu = nullptr;
    uint32_t m_cbCpu = 0;
    uint32_t m_cUpload = 0; // uploads queued from the CPU-side copy
    int32_t m_iSrv = -1;    // persistent bindless index, made by the first view that asks

    CGpuTexture() = default;
    ~CGpuTexture();
    CGpuTexture(const CGpuTexture &) = delete;
    CGpuTexture &operator=(const CGpuTexture &) = delete;
};

// The engine's texture handle, copied by value: the backend texture and which part of it is
// seen and how.
class CTextureView
{
public:
    uint32_t DepthOrArray() const { return m_shape & kmaskTextureViewDepth; }
    uint8_t Kind() const { return uint8_t(m_shape >> kshiftTextureViewKind); }
    uint32_t CMip() const { return (m_shape >> kshiftTextureViewMips) & kmaskTextureViewMips; }
    void SetCMip(uint32_t cMip);
    uint32_t MipFirst() const { return m_rangeUsage & 0xf; }
    uint32_t MipLast() const { return (m_rangeUsage >> kshiftTextureViewMipLast) & 0xf; }
    uint32_t SliceFirst() const { return (m_rangeUsage >> kshiftTextureViewSliceFirst) & 0xff; }
    uint32_t SliceLast() const { return (m_rangeUsage >> kshiftTextureViewSliceLast) & 0xff; }
    bool FTransient() const { return (m_rangeUsage & kfTextureViewTransient) != 0; }

    CGpuTexture *PTexture() const { return m_ptex; }
    void SetTexture(CGpuTexture *ptex) { m_ptex = ptex; }
    // Bindless shader-resource index: the texture's persistent one, a fresh per-frame one for a
    // transient view, the null view's without a texture. Any recording thread.
    int32_t GetSrvIndex() const;
    void MarkWrapped() { m_shape |= kfTextureViewWrapped; }
    bool FIsWrapped() const { return (m_shape & kfTextureViewWrapped) != 0; }
    // Hands the backend texture to the backend's release and clears the pointer.
    void ReleaseTexture();

    void SetKind(uint8_t kind);
    // Stores last + 1 as the depth-or-array size.
    void SetArrayLast(uint32_t iLast);
    // A non-owning view that narrows its range also becomes transient.
    void SetMipRange(uint32_t iFirst, uint32_t iLast);
    void SetSliceRange(uint32_t iFirst, uint32_t iLast);
    // Replaces the numeric class of the format (8: read an unorm texture as sRGB); transient.
    void SetNumericClass(uint32_t cls);
    void SetSwizzle(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
    // The whole mip chain and every slice (one for a volume).
    void ResetRange();

    // Offsets of each mip in the linear memory layout (mip-major, then slices), offsets 0 to
    // mip count; the mip count.
    uint32_t ComputeMipOffsets(uint32_t aoffset[kcTextureViewMipOffsets]) const;
    // The same in 64 bits, for sizes read from outside data.
    uint32_t ComputeMipOffsets64(uint64_t aoffset[kcTextureViewMipOffsets]) const;
    // Where a layer of a mip lies in the linear layout; cubes count six layers per cube.
    void GetSubresourceRange(uint32_t *poffset, uint32_t *pcb, uint32_t iMip, uint32_t layer) const;
    // Bytes of all mips and slices in *pcb, 1 in *pn.
    void GetTotalSize(uint32_t *pcb, int32_t *pn) const;

    // Brings the view and its backend texture to one size and mip count; a backend texture
    // without a resource takes the view's and gets its resource.
    void SyncFromBackend();

    uint16_t m_cx = 0;
    uint16_t m_cy = 0;
    uint32_t m_shape = 0;  // depth or array size, kind, mip count, wrapped bit
    uint32_t m_cb = 0;     // bytes of all mips and slices
    uint32_t m_texformat = 0;
    CGpuTexture *m_ptex = nullptr;
    uint32_t m_unread = 0;
    uint32_t m_rangeUsage = 0; // mip and slice ranges, usage bits
};

// The offset and size of one face of one slice of a mip, from the view's mip offsets.
void GetSubresourceOffset(uint32_t *poffset, uint32_t *pcb, const CTextureView &view,
                          const uint32_t aoffset[kcTextureViewMipOffsets], uint32_t iMip, uint32_t slice,
                          uint32_t face);

// Levels of a full mip chain for a larger side s: 1 - trunc(logf(s) x -1.442695), in single
// precision. Every clamp and comparison of mip counts uses this same expression.
uint32_t FullChainCount(uint32_t s);
// Gives the view's backend texture CPU-side subresources of the view's total size (kept
// contents up to the smaller size); false without a backend texture.
bool FAllocGpuTextureCpuData(CTextureView *pview);
// Queues an upload of the CPU-side subresources.
void UpdateGpuTexture(CTextureView *pview);
// A backend texture for the view, stored in it.
void CreateGpuTexture(const char *pszDebugName, CTextureView *pview, const void *pvInit, int32_t kind);
// The front end's stand-in texture of a default kind (0 when out of range), shown by
// streamed textures until their data is resident. Main thread.
const CTextureView &DefaultTextureView(int kind);
